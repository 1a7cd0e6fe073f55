// machine_facts_win32.cpp - the Windows version (from ntdll, which does not
// pretend to be an older one) and GlobalMemoryStatusEx.
#include "engine/platform/system/machine_facts.h"

#include <windows.h>

#include <cstdio>

std::string PlatformUserLanguage()
{
    // The interface language's tag ("fr-FR"), as a locale names it elsewhere.
    wchar_t tag[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), tag, LOCALE_NAME_MAX_LENGTH, 0) <= 0) return "";
    std::string text;
    for (const wchar_t* c = tag; *c && *c < 0x80; ++c) text += static_cast<char>(*c);
    return text;
}

std::string PlatformOperatingSystemLine()
{
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto get = ntdll ? reinterpret_cast<GetVersionFunction>(
                           reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                     : nullptr;
    if (!get || get(&version) != 0) return "Windows ( Build 0  )";
    char line[300];
    std::snprintf(line, sizeof line, "Windows %lu.%lu ( Build %lu  )", version.dwMajorVersion,
                  version.dwMinorVersion, version.dwBuildNumber);
    std::string text = line;
    // The service pack text, when there is one, stands before the closing bracket.
    if (version.szCSDVersion[0]) {
        char csd[256];
        const int n = WideCharToMultiByte(CP_UTF8, 0, version.szCSDVersion, -1, csd, sizeof csd, nullptr, nullptr);
        if (n > 0) text.insert(text.size() - 2, csd);
    }
    return text;
}

bool ReadMemoryFacts(double& totalMegabytes, double& availableMegabytes)
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return false;
    totalMegabytes = static_cast<double>(status.ullTotalPhys) / 1048576.0;
    availableMegabytes = static_cast<double>(status.ullAvailPhys) / 1048576.0;
    return true;
}
