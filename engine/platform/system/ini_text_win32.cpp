// ini_text_win32.cpp - INI text through the system's profile functions,
// which read files: the text goes through a temporary file of its own.
#include "engine/platform/system/ini_text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Reads INI text by writing it to a temporary file, asking the profile functions for the section
// names, and then fetching and splitting each section's lines. Narrow turns the wide results back
// into char text, with '?' for anything outside ASCII. The handler runs inside these loops, and
// its pointers belong to local strings, so they hold only during the call.
std::string Narrow(const wchar_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

}  // namespace

int ParseIniText(const std::string& text, IniEntryHandler entry, void* user)
{
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    // The zero makes GetTempFileNameW pick an unused name and create the file under it.
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"ini", 0, path)) return 0;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    // The file was opened without sharing, so it must be closed before the profile functions can
    // open it.
    CloseHandle(file);
    if (ok) {
        // Section names, then each section's name=value lines, each list ended by an empty string.
        std::vector<wchar_t> sections(64 * 1024), lines(64 * 1024);
        const DWORD sectionChars = GetPrivateProfileSectionNamesW(sections.data(), static_cast<DWORD>(sections.size()), path);
        // Stepping past each terminator reaches the next name; an empty string ends the list.
        for (const wchar_t* section = sections.data(); section < sections.data() + sectionChars && *section;
             section += wcslen(section) + 1) {
            const DWORD lineChars = GetPrivateProfileSectionW(section, lines.data(), static_cast<DWORD>(lines.size()), path);
            const std::string sectionName = Narrow(section, wcslen(section));
            for (const wchar_t* line = lines.data(); line < lines.data() + lineChars && *line; line += wcslen(line) + 1) {
                const wchar_t* equals = wcschr(line, L'=');
                if (!equals) continue;
                auto trimmed = [](const wchar_t* from, const wchar_t* to) {
                    while (from < to && iswspace(*from)) ++from;
                    while (to > from && iswspace(to[-1])) --to;
                    return Narrow(from, static_cast<size_t>(to - from));
                };
                // The first '=' divides the line, so "key = a=b" gives "key" and "a=b".
                const std::string name = trimmed(line, equals);
                const std::string value = trimmed(equals + 1, line + wcslen(line));
                entry(user, sectionName.c_str(), name.c_str(), value.c_str());
            }
        }
    }
    DeleteFileW(path);
    return 0;
}
