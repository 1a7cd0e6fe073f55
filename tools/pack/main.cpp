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

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file/archive.h"
#include "engine/file/folders.h"
#include "engine/file/whole_file.h"
#include "engine/platform/system/plain_file.h"
#include "tools/pack/archive_writer.h"

namespace {

// Turns one command line into one archive job. Create reads a folder and writes the image
// BuildArchive makes of it; list and extract both go through List, which loads the whole archive
// into memory and reads its listing. Extract then takes the members out of that same image, so the
// archive is read from disk once. The helpers print their own message to stderr and hand back a
// failure, which becomes exit status 1. File names are UTF-8 on disk and Shift_JIS inside the
// archive, and are converted on the way between the two.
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

// Takes Unix seconds, not FILETIME, so callers convert first. The system call sets the access and
// the modification time together, and both get the same value.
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

// Reads an archive whole: only a regular file (a folder or a device is no
// archive, and /dev/zero would be read without end), at most its size.
bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& why)
{
    // Passing an error_code makes the filesystem calls report through it instead of throwing, so a
    // missing file ends in a message.
    std::error_code error;
    const std::filesystem::path file = PathOf(path);
    if (!std::filesystem::is_regular_file(file, error)) {
        // A folder exists and gives no system error, so it gets the fixed text instead of an empty
        // reason.
        why = error ? error.message() : "not a file";
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    // The size query and the open are checked together. The error_code is looked at first, because
    // errno tells about the open and not about file_size.
    if (error || !in) {
        why = error ? error.message() : std::strerror(errno);
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // The file can shrink between the size query and the read; a partial image counts as a failure
    // here and is not passed on as a damaged archive.
    if (static_cast<uintmax_t>(in.gcount()) != size) {
        why = "read short";
        return false;
    }
    return true;
}

// Writes beside the file, flushed, and renames over it: a full disk or a
// failed write leaves whatever was there (an old archive, a file being
// extracted again) as it was. False with errno set.
bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // WritePlainFileReplacing takes a GamePath, which is built from a Shift_JIS path, so the name
    // goes from path to UTF-8 bytes to Shift_JIS before the write.
    const std::u8string utf8 = path.u8string();
    const std::string native(utf8.begin(), utf8.end());
    return WritePlainFileReplacing(GamePath(NativeToShiftJisPath(native)), bytes.data(),
                                   static_cast<int64_t>(bytes.size())) == 0;
}

int Create(const std::string& archive, const std::string& folder, const char* key, bool store)
{
    std::vector<ArchiveSourceFile> files;
    std::string error;
    if (!ReadFolder(folder, files, error)) {
        std::fprintf(stderr, "vaduvadoz-pack: %s\n", TerminalText(error).c_str());
        return 1;
    }
    // The version keeps its default of 2, at which the compress flag counts; versions 0 and 1
    // would store the members whatever --store says.
    ArchiveBuildOptions options;
    options.keyString = key;
    options.compress = !store;
    const std::vector<uint8_t> image = BuildArchive(files, options);
    if (!WriteBytes(PathOf(archive), image)) {
        std::fprintf(stderr, "vaduvadoz-pack: cannot write %s: %s\n", TerminalText(archive).c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

// Hands back the image along with the listing because Extract needs the same bytes to read the
// members. It has already reported the reason when it returns false, so callers just return 1.
bool List(const std::string& archive, const char* key, std::vector<ArchiveListing>& listing, std::vector<uint8_t>& image)
{
    std::string why;
    if (!ReadBytes(archive, image, why)) {
        std::fprintf(stderr, "vaduvadoz-pack: cannot read %s: %s\n", TerminalText(archive).c_str(), why.c_str());
        return false;
    }
    if (!ListArchiveImage(image.data(), image.size(), key, listing)) {
        std::fprintf(stderr, "vaduvadoz-pack: %s is not an archive or is damaged\n", TerminalText(archive).c_str());
        return false;
    }
    return true;
}

// Works through the entries in listing order and stops at the first failure; files written before
// that stay on disk. Folders are made for directory entries only.
int Extract(const std::string& archive, const std::string& folder, const char* key)
{
    namespace fs = std::filesystem;
    std::vector<ArchiveListing> listing;
    std::vector<uint8_t> image;
    if (!List(archive, key, listing, image)) return 1;
    std::error_code ec;
    fs::create_directories(PathOf(folder), ec);
    // The test is whether the folder is there now, not what create_directories returned, since
    // that returns false for a folder that already existed.
    if (!fs::is_directory(PathOf(folder), ec)) {
        std::fprintf(stderr, "vaduvadoz-pack: cannot make the folder %s\n", TerminalText(folder).c_str());
        return 1;
    }
    for (const ArchiveListing& entry : listing) {
        // Names inside are Shift_JIS; on disk they are UTF-8. ".." never leaves the folder.
        const std::string name = ShiftJisToUtf8(entry.path.c_str());
        // The search is for the two dots anywhere, so a harmless "a..b" is refused too. A leading
        // slash is refused because joining an absolute path with operator/ would drop the target
        // folder.
        if (name.find("..") != std::string::npos || name.empty() || name[0] == '/') {
            std::fprintf(stderr, "vaduvadoz-pack: refusing the member name %s\n", TerminalText(name).c_str());
            return 1;
        }
        const fs::path target = PathOf(folder) / PathOf(name);
        if (entry.isDirectory) {
            fs::create_directories(target, ec);
            if (!fs::is_directory(target, ec)) {
                std::fprintf(stderr, "vaduvadoz-pack: cannot make the folder %s\n", TerminalText(name).c_str());
                return 1;
            }
            continue;
        }
        std::vector<uint8_t> content;
        // The lookup uses entry.path, the Shift_JIS name as listed, and not the UTF-8 copy made
        // for the disk.
        if (!ReadArchiveImageMember(image.data(), image.size(), key, entry.path, content)) {
            std::fprintf(stderr, "vaduvadoz-pack: cannot extract %s: the archive is damaged\n", TerminalText(name).c_str());
            return 1;
        }
        if (!WriteBytes(target, content)) {
            std::fprintf(stderr, "vaduvadoz-pack: cannot extract %s: %s\n", TerminalText(name).c_str(), std::strerror(errno));
            return 1;
        }
        // This has to follow the write, which gives the file a fresh time of its own.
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
    const char* key = nullptr;
    bool store = false;
    for (int i = 1; i < argc; ++i) {
        // A --key with nothing after it falls through to the plain words. "create A F --key" then
        // has four words, matches no command and ends in the usage text with status 2.
        if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
            key = argv[++i];
        } else if (std::strcmp(argv[i], "--store") == 0) {
            store = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    // The word count must match exactly, so a misspelt flag, which lands among the words, is not
    // silently ignored here.
    if (words.size() == 3 && words[0] == "create") return Create(words[1], words[2], key, store);
    if (words.size() == 3 && words[0] == "extract") return Extract(words[1], words[2], key);
    if (words.size() == 2 && words[0] == "list") {
        std::vector<ArchiveListing> listing;
        std::vector<uint8_t> image;
        if (!List(words[1], key, listing, image)) return 1;
        for (const ArchiveListing& entry : listing) {
            if (entry.isDirectory) {
                std::printf("%-40s %10s\n", TerminalText(ShiftJisToUtf8(entry.path.c_str()) + "/").c_str(), "");
            } else {
                // kArchiveStored in compressedSize is a marker and not a size, so it is shown as a
                // word instead of a number.
                const bool stored = entry.compressedSize == kArchiveStored;
                std::printf("%-40s %10u %10s\n", TerminalText(ShiftJisToUtf8(entry.path.c_str())).c_str(), entry.dataSize,
                            stored ? "stored" : std::to_string(entry.compressedSize).c_str());
            }
        }
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
