// log.cpp - appending texts to the log file.
//
// The file is opened, appended to and closed for every text, so the log is
// complete up to the last text even if the process dies.
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/time_random.h"
#include "engine/platform/system/plain_file.h"

namespace {

// Appends texts to one log file, with all state in g_log. OpenLog fixes the path and start time,
// and WriteLog drops texts until then. The formatting functions build a line in a stack buffer and
// hand it to WriteLog, which converts line ends and adds the time and tabs only at the start of a
// line.
constexpr const char* kLogName = "Log.txt";

struct LogState {
    bool disabled = false;
    bool open = false;
    std::string path;       // native path of the log file
    std::string folder;     // set by SetLogFolder: used instead of the start directory
    int32_t startTime = 0;
    // True while the last text written lacked a line feed, so the next one gets no time or tabs.
    bool midLine = false;
    int indent = 0;
};

LogState g_log;

bool IsShiftJisLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

std::string ConvertLineEnds(const char* text)
{
    std::string out;
    out.reserve(std::strlen(text) * 2 + 1);
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Both bytes of a character are copied together so the second is never examined; a lead
        // byte at the very end is copied alone, which keeps the loop from passing the terminator.
        if (IsShiftJisLead(c) && p[1] != '\0') {
            out.push_back(*p++);
            out.push_back(*p);
            continue;
        }
        if (c == '\n') {
            if (p > text && p[-1] == '\r') {   // already CR LF: the rest goes unchanged
                out.append(p);
                break;
            }
            out.push_back('\r');
        }
        out.push_back(*p);
    }
    return out;
}

int SetLogOutputEnabled(int flag)
{
    g_log.disabled = flag == 0;
    return 0;
}

void SetLogFolder(const std::string& folder)
{
    g_log.folder = folder;
}

std::string LogFilePath(const std::string& startDirectory)
{
    std::string path = g_log.folder.empty() ? startDirectory : g_log.folder;
    // The empty test must come first, as back() needs a character. "/game" gives "/game/Log.txt".
    if (path.empty() || path.back() != '/') path += '/';
    return path + kLogName;
}

void OpenLog(const std::string& startDirectory)
{
    g_log.path = LogFilePath(startDirectory);
    // Set even while the log is off, so switching it on later lets texts through; the old file is
    // then appended to, not emptied.
    g_log.open = true;
    if (g_log.disabled) return;
    std::remove(g_log.path.c_str());
    if (FILE* file = PlatformOpenNativeFile(NativePath(g_log.path), "wb")) std::fclose(file);
    g_log.indent = 0;
    g_log.midLine = false;
    g_log.startTime = GetNowMilliseconds();
}

void CloseLog()
{
    g_log.open = false;
}

int WriteLog(const char* text)
{
    if (!text || g_log.disabled || !g_log.open) return -1;
    const std::string converted = ConvertLineEnds(text);
    FILE* file = PlatformOpenNativeFile(NativePath(g_log.path), "ab");
    if (!file) return -1;
    if (!g_log.midLine) {
        std::fprintf(file, "%d:", ElapsedMilliseconds(g_log.startTime));
        for (int i = 0; i < g_log.indent; ++i) std::fputc('\t', file);
    }
    std::fwrite(converted.data(), 1, converted.size(), file);
    std::fclose(file);
    const size_t length = std::strlen(text);
    // Judged on the original text: "a" leaves the line open, "a\n" ends it, and an empty text
    // changes nothing.
    g_log.midLine = length == 0 ? g_log.midLine : text[length - 1] != '\n';
    return -1;
}

void WriteLogFormat(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // At most 1022 characters and the terminator fit here, so the added line feed fills the 1024
    // bytes exactly; longer texts are cut.
    std::vsnprintf(buffer, sizeof buffer - 1, format, args);   // room for the line end
    va_end(args);
    std::strcat(buffer, "\n");
    WriteLog(buffer);
}

void WriteLogFormatNoNewline(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    WriteLog(buffer);
}

void LogIndentUp()
{
    g_log.indent += 1;
}

void LogIndentDown()
{
    if (g_log.indent > 0) g_log.indent -= 1;
}
