// whole_file.cpp - whole-file reads and replacing writes over the platform's plain files.
#include "engine/file/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/platform/system/plain_file.h"

namespace {

// Copies the file at `path` to `previousPath` (a replacing write too) when it
// holds exactly `size` bytes: a whole record of the kind about to replace it.
// What it cannot keep it leaves: the copy is a second chance, not the write.
void KeepPrevious(const GamePath& path, const GamePath& previous, int64_t size)
{
    // An empty previous path means the caller wants no copy kept.
    if (previous.empty()) return;
    // The spare byte shows up a file that is too long: with size 100, a 150-byte file reads as 101
    // and is not kept. A missing file reads as -1 and is skipped by the same test.
    std::vector<char> old(static_cast<size_t>(size) + 1);
    if (ReadPlainFile(path, old.data(), size + 1) != size) return;
    // The copy's result is ignored, so errno is put back as well and a failed copy leaves nothing
    // there for a caller to take for its own error.
    const int error = errno;
    WritePlainFileReplacing(previous, old.data(), size, path);   // as private as the file it keeps
    errno = error;
}

// Gives the error as a value, 0 for success, because errno belongs to one thread and the write may
// run on another. The old record must be copied before the write that replaces it.
int Replace(const GamePath& path, const void* data, int64_t size, const GamePath& previous)
{
    KeepPrevious(path, previous, size);
    return WritePlainFileReplacing(path, data, size) == 0 ? 0 : errno;
}

// The one write behind the caller: its thread and what it found.
struct WriteBehind {
    std::thread thread;
    GamePath path;
    GamePath previous;
    // An own copy, so the caller may change or free its buffer while the write runs.
    std::vector<char> bytes;
    // Written by the write's thread and read only after the join, which is why it needs no lock.
    int error = 0;
    ~WriteBehind()
    {
        // Destroying a std::thread that is still joinable would end the program through
        // std::terminate.
        if (thread.joinable()) thread.join();   // a write under way at the program's end still lands
    }
};
// There is one slot and no lock around it, so starting and finishing writes must not happen on two
// threads at once.
WriteBehind g_behind;

void WriteBehindNow()
{
    g_behind.error = Replace(g_behind.path, g_behind.bytes.data(), static_cast<int64_t>(g_behind.bytes.size()), g_behind.previous);
}

}  // namespace

int64_t ReadWholeFile(const GamePath& path, void* buffer, int64_t size)
{
    return ReadPlainFile(path, buffer, size);
}

bool ReplaceWholeFile(const GamePath& path, const void* data, int64_t size, const GamePath& previous)
{
    const int error = Replace(path, data, size, previous);
    if (error) errno = error;
    return error == 0;
}

void ReplaceWholeFileBehind(const GamePath& path, const void* data, int64_t size, const GamePath& previous)
{
    // The running thread reads the path and the bytes from g_behind, so it must end before they
    // are overwritten. Its result is dropped here; a caller that needs it calls FinishWriteBehind
    // first.
    FinishWriteBehind();
    g_behind.path = path;
    g_behind.previous = previous;
    g_behind.bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    if (kPlatformHasThreads) g_behind.thread = std::thread(WriteBehindNow);
    else WriteBehindNow();
}

bool FinishWriteBehind()
{
    if (g_behind.thread.joinable()) g_behind.thread.join();
    const int error = g_behind.error;
    // Cleared so that one failure is reported once; the next call without a new write returns
    // true.
    g_behind.error = 0;
    if (error) errno = error;
    return error == 0;
}

namespace {
// Going through u8string makes the library take the bytes as UTF-8 and not in the system's narrow
// encoding. False when the path has no native form.
bool NativeOf(const GamePath& path, std::filesystem::path& native)
{
    std::string text;
    if (!ToNativePath(path.c_str(), text)) return false;
    native = std::filesystem::path(std::u8string(text.begin(), text.end()));
    return true;
}
}  // namespace

// Uses the error_code overloads, so a failure gives the default facts and throws nothing. A path
// whose status cannot be read counts as not existing.
WholeFileFacts LookAtWholeFile(const GamePath& path)
{
    WholeFileFacts facts;
    std::filesystem::path native;
    std::error_code error;
    if (!NativeOf(path, native)) return facts;
    const std::filesystem::file_status status = std::filesystem::status(native, error);
    facts.exists = !error && std::filesystem::exists(status);
    facts.regular = facts.exists && std::filesystem::is_regular_file(status);
    if (facts.regular) {
        const uintmax_t size = std::filesystem::file_size(native, error);
        // On failure file_size returns the largest uintmax_t, which the cast would turn into -1.
        facts.size = error ? 0 : static_cast<int64_t>(size);
    }
    return facts;
}

bool MoveWholeFileAside(const GamePath& path, const GamePath& newPath)
{
    std::filesystem::path from, to;
    if (!NativeOf(path, from) || !NativeOf(newPath, to)) {
        errno = EINVAL;
        return false;
    }
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error) errno = error.value();
    return !error;
}

void OfferWholeFileToPage(const GamePath& path, const void* data, int64_t size)
{
    std::string native;
    // An empty path skips the conversion and is passed on empty, as the sign that the record is no
    // longer offered.
    if (!path.empty() && !ToNativePath(path.c_str(), native)) return;
    PlatformOfferFileToPage(NativePath(native), data, size);
}

std::string PathForMessages(const GamePath& path)
{
    std::string native;
    if (!ToNativePath(path.c_str(), native)) native = ShiftJisToUtf8(path.c_str());
    // Replacing byte by byte is sound in UTF-8, where no byte of a longer character equals '/'.
    if (PlatformPathsHaveDrives()) std::replace(native.begin(), native.end(), '/', '\\');   // Windows writes its own
    return TerminalText(native);
}

std::string TerminalText(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto escape = [&](unsigned char byte) {
        static const char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // 0 at the end of the text, so a final 0xC2 fails the range test and is copied as it is.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        // Newline and tab are escaped too: byte 0x1B comes out as the four characters \x1b.
        if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {   // U+0080 to U+009F
            escape(byte);
            escape(next);
            // The second byte is already written. Bytes 0x80 to 0x9F after any other lead byte are
            // ordinary parts of a character and pass through.
            ++i;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

bool StandardErrorIsTerminal()
{
    return PlatformStandardErrorIsTerminal();
}
