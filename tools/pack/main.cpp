// vaduvadoz-pack - builds, lists and extracts archives.
//   vaduvadoz-pack create ARCHIVE FOLDER [--key KEY] [--store]
//   vaduvadoz-pack list ARCHIVE [--key KEY]
//   vaduvadoz-pack extract ARCHIVE FOLDER [--key KEY]
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <sys/utime.h>
#else
#include <utime.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file/archive.h"
#include "engine/file/folders.h"
#include "engine/platform/system/plain_file.h"
#include "tools/pack/archive_writer.h"

namespace {

// Command-line front end that creates, lists and extracts archives. main separates options from
// plain words and picks a command by the first word and the word count. Create passes a folder
// through ReadFolder and BuildArchive to disk; listing and extraction both begin with List, which
// loads the whole image and its directory. Failures are reported where they occur, and the callers
// only pass on the exit status.
constexpr const char* kUsage =
    "usage: vaduvadoz-pack create ARCHIVE FOLDER [--key KEY] [--store]\n"
    "       vaduvadoz-pack list ARCHIVE [--key KEY]\n"
    "       vaduvadoz-pack extract ARCHIVE FOLDER [--key KEY]\n"
    "exit status: 0 when done; 1 when a file cannot be read or written or the archive is\n"
    "damaged; 2 for a wrong command line\n";

// Names on disk are UTF-8 here; a path made from one must say so, or
// Windows would read the bytes in its ANSI code page.
std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Sets access and modification time alike. It has to follow the writing of the content, which
// would otherwise update the time again; a failure is ignored.
void SetWriteTime(const std::filesystem::path& path, int64_t seconds)
{
#ifdef _WIN32
    struct __utimbuf64 times{seconds, seconds};
    _wutime64(path.c_str(), &times);
#else
    const struct utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    utime(path.c_str(), &times);
#endif
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Replaces an existing file. If the open fails, the write does nothing and good() is false, so one
// check covers both.
bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// A null key selects the default key, and store turns compression off for every member. Returns
// the exit status.
int Create(const std::string& archive, const std::string& folder, const char* key, bool store)
{
    std::vector<ArchiveSourceFile> files;
    std::string error;
    if (!ReadFolder(folder, files, error)) {
        std::fprintf(stderr, "vaduvadoz-pack: %s\n", error.c_str());
        return 1;
    }
    ArchiveBuildOptions options;
    options.keyString = key;
    options.compress = !store;
    const std::vector<uint8_t> image = BuildArchive(files, options);
    if (!WriteBytes(PathOf(archive), image)) {
        std::fprintf(stderr, "vaduvadoz-pack: cannot write %s\n", archive.c_str());
        return 1;
    }
    return 0;
}

// Hands back the image along with the listing, so that Extract can read members without loading
// the file again. Prints its own message on failure.
bool List(const std::string& archive, const char* key, std::vector<ArchiveListing>& listing, std::vector<uint8_t>& image)
{
    if (!ReadBytes(archive, image)) {
        std::fprintf(stderr, "vaduvadoz-pack: cannot read %s\n", archive.c_str());
        return false;
    }
    if (!ListArchiveImage(image.data(), image.size(), key, listing)) {
        std::fprintf(stderr, "vaduvadoz-pack: %s is not an archive or is damaged\n", archive.c_str());
        return false;
    }
    return true;
}

// Goes through the entries in listing order and stops at the first failure, leaving what was
// already extracted. A member's folder must be listed before it, as WriteBytes creates no
// directories.
int Extract(const std::string& archive, const std::string& folder, const char* key)
{
    namespace fs = std::filesystem;
    std::vector<ArchiveListing> listing;
    std::vector<uint8_t> image;
    if (!List(archive, key, listing, image)) return 1;
    std::error_code ec;
    fs::create_directories(PathOf(folder), ec);
    for (const ArchiveListing& entry : listing) {
        // Names inside are Shift_JIS; on disk they are UTF-8. ".." never leaves the folder.
        const std::string name = ShiftJisToUtf8(entry.path.c_str());
        // The two dots are searched for anywhere, so a name such as a..b is refused too. A leading
        // slash is refused because joining a rooted path would replace the folder.
        if (name.find("..") != std::string::npos || name.empty() || name[0] == '/') {
            std::fprintf(stderr, "vaduvadoz-pack: refusing the member name %s\n", name.c_str());
            return 1;
        }
        const fs::path target = PathOf(folder) / PathOf(name);
        if (entry.isDirectory) {
            fs::create_directories(target, ec);
            continue;
        }
        std::vector<uint8_t> content;
        // The member is looked up by its Shift_JIS path, not the converted name. If it cannot be
        // read, the target file is not opened at all.
        if (!ReadArchiveImageMember(image.data(), image.size(), key, entry.path, content) || !WriteBytes(target, content)) {
            std::fprintf(stderr, "vaduvadoz-pack: cannot extract %s\n", name.c_str());
            return 1;
        }
        // Only files get their archived time back; directories have already gone on to the next
        // entry.
        SetWriteTime(target, FileTimeToUnix(entry.lastWriteTime));
    }
    return 0;
}

}  // namespace

int main(int originalCount, char** originalWords)
{
    CommandLine line(originalCount, originalWords);
    const int argc = line.Count();
    char** argv = line.Words();
    std::vector<std::string> words;
    // Null means no --key was given. Otherwise it points at a word owned elsewhere, not at a copy.
    const char* key = nullptr;
    bool store = false;
    for (int i = 1; i < argc; ++i) {
        // Options may stand anywhere among the words. A --key with nothing after it counts as a
        // plain word, so "list A --key" has three words and ends at the usage text.
        if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
            key = argv[++i];
        } else if (std::strcmp(argv[i], "--store") == 0) {
            store = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.size() == 3 && words[0] == "create") return Create(words[1], words[2], key, store);
    if (words.size() == 3 && words[0] == "extract") return Extract(words[1], words[2], key);
    if (words.size() == 2 && words[0] == "list") {
        std::vector<ArchiveListing> listing;
        std::vector<uint8_t> image;
        if (!List(words[1], key, listing, image)) return 1;
        for (const ArchiveListing& entry : listing) {
            if (entry.isDirectory) {
                std::printf("%-40s %10s\n", (ShiftJisToUtf8(entry.path.c_str()) + "/").c_str(), "");
            } else {
                // For a stored member this field holds a marker instead of a size, so the word is
                // printed in place of the number.
                const bool stored = entry.compressedSize == kArchiveStored;
                std::printf("%-40s %10u %10s\n", ShiftJisToUtf8(entry.path.c_str()).c_str(), entry.dataSize,
                            stored ? "stored" : std::to_string(entry.compressedSize).c_str());
            }
        }
        return 0;
    }
    // Reached for an unknown command or a wrong number of words; status 2 tells this apart from a
    // failed operation.
    std::fputs(kUsage, stderr);
    return 2;
}
