// machine_facts.cpp - CPUID, the time-stamp counter, uname and sysinfo.
#include "engine/platform/system/machine_facts.h"

#include <cpuid.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/system/system_clock.h"

// Collects the processor, system and memory facts, each reader working alone and keeping no state
// between calls. CPUID answers go into a CpuFacts that starts out all false and empty, so an early
// return still gives a usable value. The clock rate comes from spinning on the system clock, so
// that call holds its thread for about 100 ms.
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
    unsigned top = __get_cpuid_max(0x80000000u, nullptr);
    // The brand text fills three leaves, 0x80000002 to 0x80000004, of 16 bytes each, so the
    // highest one must be supported.
    if (top >= 0x80000004u) {
        unsigned words[12];
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            __get_cpuid(0x80000002u + leaf, &words[leaf * 4], &words[leaf * 4 + 1], &words[leaf * 4 + 2],
                        &words[leaf * 4 + 3]);
        }
        std::memcpy(cpu.brand, words, 48);
        const char* start = cpu.brand;
        while (*start == ' ') ++start;
        // The two ranges overlap, which memmove allows; the extra byte carries the terminator
        // along.
        std::memmove(cpu.brand, start, std::strlen(start) + 1);
        for (size_t n = std::strlen(cpu.brand); n > 0 && cpu.brand[n - 1] == ' '; --n) cpu.brand[n - 1] = '\0';
    }
    return cpu;
}

// Time-stamp counter ticks across 100 ms, in MHz.
double MeasureCpuMegahertz()
{
    const int64_t start = SystemClockMicroseconds();
    const unsigned long long ticks = __rdtsc();
    while (SystemClockMicroseconds() - start < 100000) {
    }
    const unsigned long long elapsed = __rdtsc() - ticks;
    // 250,000,000 ticks in 100,000 microseconds give 2500 MHz.
    return static_cast<double>(elapsed / 100000);
}

std::string PlatformOperatingSystemLine()
{
    utsname name{};
    if (uname(&name) != 0) return "Linux ( Build 0  )";
    // The kernel's version text starts "#<build> ..."; the rest stands where a service pack would.
    int build = 0;
    const char* rest = name.version;
    // "#1 SMP PREEMPT" gives build 1 and the rest "SMP PREEMPT"; without a '#', build stays 0 and
    // the whole text is kept.
    if (rest[0] == '#') {
        build = std::atoi(rest + 1);
        while (*rest && *rest != ' ') ++rest;
        while (*rest == ' ') ++rest;
    }
    char line[600];
    std::snprintf(line, sizeof line, "%s %s ( Build %d %s )", name.sysname, name.release, build, rest);
    return line;
}

bool ReadMemoryFacts(double& totalMegabytes, double& availableMegabytes)
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0) return false;
    // The counts are in units of mem_unit bytes; a double factor keeps the product from
    // overflowing an integer.
    const double unit = static_cast<double>(info.mem_unit);
    totalMegabytes = info.totalram * unit / 1048576.0;
    availableMegabytes = (info.freeram + info.bufferram) * unit / 1048576.0;
    return true;
}
