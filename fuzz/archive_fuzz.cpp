// Fuzz target: the archive reader and the LZ decoder on arbitrary bytes.
// The input is taken as compressed member data, and as an archive image
// under both keys (listed, and every member read).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int64_t decoded = DecodeArchiveData(data, size, nullptr, 0);
    if (decoded >= 0 && decoded <= (1 << 20)) {
        std::vector<uint8_t> out(static_cast<size_t>(decoded));
        DecodeArchiveData(data, size, out.data(), out.size());
    }

    std::vector<ArchiveListing> listing;
    if (ListArchiveImage(data, size, nullptr, listing)) {
        for (const ArchiveListing& entry : listing) {
            if (entry.isDirectory) continue;
            std::vector<uint8_t> content;
            ReadArchiveImageMember(data, size, nullptr, entry.path, content);
        }
    }

    return 0;
}
