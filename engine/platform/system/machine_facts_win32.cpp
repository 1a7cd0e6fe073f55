// machine_facts_win32.cpp - CPUID, the time-stamp counter, the Windows
// version (from ntdll, which does not pretend to be an older one) and
// GlobalMemoryStatusEx.
#include "engine/platform/system/machine_facts.h"

#include <windows.h>
#include <cpuid.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstring>

#include "engine/platform/system/system_clock.h"

CpuFacts ReadCpuFacts()
{
    CpuFacts cpu;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return cpu;
    cpu.cpuid = true;
    std::memcpy(cpu.vendor, &b, 4);
    std::memcpy(cpu.vendor + 4, &d, 4);
    std::memcpy(cpu.vendor + 8, &c, 4);
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        cpu.tsc = d & (1u << 4);
        cpu.mmx = d & (1u << 23);
        cpu.sse = d & (1u << 25);
        cpu.sse2 = d & (1u << 26);
    }
    if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000004u) {
        unsigned words[12];
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            __get_cpuid(0x80000002u + leaf, &words[leaf * 4], &words[leaf * 4 + 1], &words[leaf * 4 + 2],
                        &words[leaf * 4 + 3]);
        }
        std::memcpy(cpu.brand, words, 48);
        const char* start = cpu.brand;
        while (*start == ' ') ++start;
        std::memmove(cpu.brand, start, std::strlen(start) + 1);
        for (size_t n = std::strlen(cpu.brand); n > 0 && cpu.brand[n - 1] == ' '; --n) cpu.brand[n - 1] = '\0';
    }
    return cpu;
}

double MeasureCpuMegahertz()
{
    const int64_t start = SystemClockMicroseconds();
    const unsigned long long ticks = __rdtsc();
    while (SystemClockMicroseconds() - start < 100000) {
    }
    return static_cast<double>((__rdtsc() - ticks) / 100000);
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
