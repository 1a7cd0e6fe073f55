// plain_file.cpp - POSIX file access for whole-file reads and replacing writes.
#include "engine/platform/system/plain_file.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Turns Shift_JIS paths into native ones and does whole-file reads and writes with them.
// ToNativePath swaps the separators first and then converts strictly, so a path with invalid bytes
// is refused before any file is touched. ShiftJisToUtf8 uses the same converter leniently for
// text. This test for lead bytes serves both steps, keeping two-byte characters whole.
bool IsShiftJisLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Converts with iconv; invalid sequences either fail (strict) or become '?'.
bool ConvertCp932ToUtf8(const std::string& in, std::string& out, bool strict)
{
    out.clear();
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[256];
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Output made before an error is kept, since iconv may have converted part of the input
        // before stopping.
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (result != static_cast<size_t>(-1)) continue;
        // A full buffer is no fault in the text: src and srcLeft have advanced, so the next round
        // goes on with an empty buffer.
        if (errno == E2BIG) continue;
        if (strict) {
            ok = false;
            break;
        }
        out.push_back('?');
        // A bad pair is passed over whole and gives one '?'; a lead byte at the very end counts as
        // one byte.
        const size_t skip = (srcLeft >= 2 && IsShiftJisLead(static_cast<unsigned char>(*src))) ? 2 : 1;
        src += skip;
        srcLeft -= skip;
    }
    iconv_close(cd);
    return ok;
}

}  // namespace

bool ToNativePath(const char* sjisPath, std::string& nativePath)
{
    std::string slashed;
    for (const char* p = sjisPath; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A trail byte can be 0x5C, the code of the backslash, as in 0x83 0x5C. Copying the pair
        // whole keeps it from becoming '/'.
        if (IsShiftJisLead(c) && p[1] != '\0') {
            slashed.push_back(*p++);
            slashed.push_back(*p);
            continue;
        }
        slashed.push_back(c == '\\' ? '/' : *p);
    }
    return ConvertCp932ToUtf8(slashed, nativePath, true);
}

std::string ShiftJisToUtf8(const char* text)
{
    std::string out;
    if (!ConvertCp932ToUtf8(text, out, false)) out = text;
    return out;
}

// End of file and a read error both end the loop with the count so far; -1 means the path or the
// opening failed.
int64_t ReadPlainFile(const char* path, void* buffer, int64_t size)
{
    std::string native;
    if (!ToNativePath(path, native)) return -1;
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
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

int WritePlainFileReplacing(const char* path, const void* data, int64_t size)
{
    std::string native;
    if (!ToNativePath(path, native)) {
        errno = EINVAL;
        return -1;
    }
    const std::string temporary = native + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    int64_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, static_cast<const char*>(data) + done, static_cast<size_t>(size - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += put;
    }
    int error = done == size ? 0 : (errno ? errno : EIO);
    // The data must reach the disk before the rename, or a crash could leave the target name on
    // incomplete contents.
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), native.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        // unlink may change errno, so the first error is put back for the caller.
        errno = error;
        return -1;
    }
    return 0;
}
