// plain_file_posix.cpp - POSIX file access: whole-file reads, replacing writes,
// open files, directories. What differs between Linux and a browser page's
// file system is in plain_file_linux.cpp and plain_file_web.cpp.
#include "engine/platform/system/plain_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/platform/system/plain_file_host.h"

namespace {

// Opens a regular file for reading, or fails (errno set): without waiting for
// a writer, as a FIFO named as the file would make open() wait, and without
// reading a device or a folder as if it were the file.
int OpenRegularFile(const char* native)
{
    const int fd = open(native, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Where a replacing write puts its file: a symbolic link is followed to its
// target (a link to a file not yet there names where it will be), so the link
// stays a link; anything but a regular file or nothing is refused (errno set):
// renaming over a device or a FIFO would replace it.
bool ReplacedFile(std::string& native)
{
    for (int links = 0;; ++links) {
        struct stat st{};
        if (lstat(native.c_str(), &st) != 0) return errno == ENOENT;
        if (S_ISREG(st.st_mode)) return true;
        if (!S_ISLNK(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (links == 40) {
            errno = ELOOP;
            return false;
        }
        char target[4096];
        const ssize_t length = readlink(native.c_str(), target, sizeof target - 1);
        if (length <= 0) return false;
        const std::string next(target, static_cast<size_t>(length));
        const size_t slash = native.rfind('/');
        native = next[0] == '/' || slash == std::string::npos ? next : native.substr(0, slash + 1) + next;
    }
}

// Makes a rename in the folder of `native` last: the folder's entry is on the
// disk only once the folder itself is flushed.
void FlushFolderOf(const std::string& native)
{
    const size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);   // some file systems refuse it for folders; the rename stands either way
    close(fd);
}

}  // namespace

int64_t ReadPlainFile(const GamePath& path, void* buffer, int64_t size)
{
    std::string native;
    if (!ToNativePath(path.c_str(), native)) return -1;
    const int fd = OpenRegularFile(native.c_str());
    if (fd < 0) return -1;
    int64_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(size - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    close(fd);
    return done;
}

int WritePlainFileReplacing(const GamePath& path, const void* data, int64_t size, const GamePath& modeFrom)
{
    std::string native;
    if (!ToNativePath(path.c_str(), native)) {
        errno = EINVAL;
        return -1;
    }
    if (!ReplacedFile(native)) return -1;
    // The file keeps the mode and owner of the one it replaces (or, new, of
    // modeFrom's): a save kept private stays private.
    struct stat kept{};
    std::string from;
    const bool keeps = stat(native.c_str(), &kept) == 0 ||
                       (!modeFrom.empty() && ToNativePath(modeFrom.c_str(), from) && stat(from.c_str(), &kept) == 0);
    // A new temporary file, never one that a link left in its place points to.
    const std::string temporary = native + ".tmp";
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keeps ? 0600 : 0644);
    if (fd < 0) return -1;
    if (keeps) {
        // The owner only where the process may give files away (as root); the mode always.
        [[maybe_unused]] const int owned = fchown(fd, kept.st_uid, kept.st_gid);
        fchmod(fd, kept.st_mode & 07777);
    }
    int64_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, static_cast<const char*>(data) + done, static_cast<size_t>(size - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += put;
    }
    int error = done == size ? 0 : (errno ? errno : EIO);
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), native.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    FlushFolderOf(native);
    HostFileReplaced();
    return 0;
}

// ---- Open files ----------------------------------------------------------------

namespace {

// The path with each missing component replaced by a directory entry that
// differs only in ASCII case; empty when some component has none.
std::string FindIgnoringCase(const std::string& native)
{
    // An absolute path starts from "/" and a relative one from nothing, so the result stays of the
    // same kind.
    std::string resolved = native.size() && native[0] == '/' ? "/" : "";
    size_t start = resolved.size();
    while (start <= native.size()) {
        size_t end = native.find('/', start);
        if (end == std::string::npos) end = native.size();
        const std::string component = native.substr(start, end - start);
        start = end + 1;
        // Doubled and trailing slashes give empty components, which are dropped.
        if (component.empty()) continue;
        const std::string base = resolved.empty() ? "." : resolved;
        std::string candidate = resolved + (resolved.empty() || resolved.back() == '/' ? "" : "/") + component;
        // A component that exists as written wins, and the directory is searched only otherwise.
        // For "Data/Map.dat" on a disk holding "data/MAP.DAT", the first round settles on "data"
        // and the second looks inside it and finds "MAP.DAT".
        if (access(candidate.c_str(), F_OK) != 0) {
            DIR* dir = opendir(base.c_str());
            if (!dir) return "";
            std::string match;
            while (dirent* entry = readdir(dir)) {
                // Where several names differ only in case, the first one readdir gives is taken.
                if (strcasecmp(entry->d_name, component.c_str()) == 0) {
                    match = entry->d_name;
                    break;
                }
            }
            closedir(dir);
            if (match.empty()) return "";
            candidate = resolved + (resolved.empty() || resolved.back() == '/' ? "" : "/") + match;
        }
        resolved = candidate;
    }
    return resolved;
}

int64_t StatToSeconds(const struct timespec& t)
{
    return static_cast<int64_t>(t.tv_sec);
}

}  // namespace

int PlatformOpenFileForReading(const GamePath& path)
{
    std::string native;
    if (!ToNativePath(path.c_str(), native) || native.empty()) return -1;
    int fd = OpenRegularFile(native.c_str());
    if (fd < 0 && errno == ENOENT) {
        const std::string found = FindIgnoringCase(native);
        if (!found.empty()) fd = OpenRegularFile(found.c_str());
    }
    return fd;
}

int64_t PlatformFileSize(int file)
{
    struct stat st{};
    return fstat(file, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// pread takes its own offset and leaves the descriptor's position alone, so reads do not depend on
// earlier ones. Fewer bytes than asked for mean the end of the file or an error after some data;
// -1 comes back only when nothing was read before the error.
int64_t PlatformReadFileAt(int file, void* buffer, int64_t length, int64_t offset)
{
    int64_t done = 0;
    while (done < length) {
        const ssize_t got = pread(file, static_cast<char*>(buffer) + done, static_cast<size_t>(length - done),
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

int PlatformCloseFile(int file)
{
    return close(file) == 0 ? 0 : -1;
}

bool PlatformSetCurrentDirectory(const GamePath& path)
{
    std::string native;
    return ToNativePath(path.c_str(), native) && chdir(native.c_str()) == 0;
}

bool PlatformGetCurrentDirectory(std::string& sjisPath)
{
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return false;
    // getcwd gives native text, so it is converted for callers that work in Shift_JIS.
    sjisPath = NativeToShiftJisPath(buffer);
    return true;
}

std::FILE* PlatformOpenNativeFile(const NativePath& path, const char* mode)
{
    const char* native = path.Utf8().c_str();
    const bool reading = mode[0] == 'r', appending = mode[0] == 'a';
    const int flags = reading ? O_RDONLY : O_WRONLY | O_CREAT | (appending ? O_APPEND : 0);
    const int fd = open(native, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return nullptr;
    struct stat st{};
    int error = 0;
    if (fstat(fd, &st) != 0) error = errno;
    else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (mode[0] == 'w' && ftruncate(fd, 0) != 0) error = errno;
    if (error) {
        close(fd);
        errno = error;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}

PlatformFileKind PlatformNativeFileKind(const NativePath& path)
{
    struct stat st{};
    if (stat(path.Utf8().c_str(), &st) != 0) return errno == ENOENT ? PlatformFileKind::Nothing : PlatformFileKind::Other;
    return S_ISREG(st.st_mode) ? PlatformFileKind::Regular : PlatformFileKind::Other;
}

bool PlatformStandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

bool PlatformFlushFileToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

std::vector<std::string> PlatformCommandLine(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool PlatformPathsHaveDrives()
{
    return false;
}

NativePath PlatformNativeCurrentDirectory()
{
    char directory[4096];
    return NativePath(getcwd(directory, sizeof directory) ? directory : ".");
}

bool PlatformChangeToNativeDirectory(const NativePath& path)
{
    return chdir(path.Utf8().c_str()) == 0;
}

bool PlatformNativePathExists(const NativePath& path)
{
    struct stat st{};
    return stat(path.Utf8().c_str(), &st) == 0;
}

bool PlatformMakeNativeFolders(const NativePath& path)
{
    const std::string& native = path.Utf8();
    for (size_t at = native.find('/', 1); ; at = native.find('/', at + 1)) {
        const std::string part = native.substr(0, at);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    struct stat st{};
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PlatformListDirectory(const GamePath& path, std::vector<PlatformDirectoryEntry>& entries)
{
    entries.clear();
    std::string native;
    if (!ToNativePath(path.c_str(), native)) return false;
    if (native.empty()) native = ".";
    DIR* dir = opendir(native.c_str());
    if (!dir) return false;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const std::string full = native + "/" + entry->d_name;
        struct stat st{};
        if (stat(full.c_str(), &st) != 0) continue;
        entries.push_back(PlatformDirectoryEntry{NativeToShiftJisPath(entry->d_name), S_ISDIR(st.st_mode) != 0,
                                                 static_cast<uint64_t>(st.st_size), StatToSeconds(st.st_ctim),
                                                 StatToSeconds(st.st_mtim)});
    }
    closedir(dir);
    return true;
}

bool PlatformStatPath(const GamePath& path, PlatformDirectoryEntry& entry)
{
    std::string native;
    struct stat st{};
    if (!ToNativePath(path.c_str(), native) || stat(native.c_str(), &st) != 0) return false;
    const size_t slash = native.find_last_of('/');
    entry = PlatformDirectoryEntry{NativeToShiftJisPath(slash == std::string::npos ? native : native.substr(slash + 1)),
                                   S_ISDIR(st.st_mode) != 0, static_cast<uint64_t>(st.st_size),
                                   StatToSeconds(st.st_ctim), StatToSeconds(st.st_mtim)};
    return true;
}

std::tm PlatformLocalCalendar(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}
