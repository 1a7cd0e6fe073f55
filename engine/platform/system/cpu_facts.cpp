// cpu_facts.cpp - CPUID and the time-stamp counter (the compiler's
// intrinsics, the same on every x86 system). Elsewhere (WebAssembly) there
// is neither: no facts, and no clock rate.
#include "engine/platform/system/machine_facts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Gathers processor facts and a clock rate for x86 builds; other builds get stubs that report no
// facts and 0.0. CPUID leaf 0 supplies the vendor, leaf 1 the feature bits and the extended leaves
// the brand, all put into one CpuFacts whose defaults stand for whatever the processor does not
// answer. The clock rate is measured separately, by counting ticks while SystemClockMicroseconds
// advances.
#define VADUVADOZ_X86 1
#endif

#include <cstring>

#include "engine/platform/system/system_clock.h"

#ifdef VADUVADOZ_X86

CpuFacts ReadCpuFacts()
{
    CpuFacts cpu;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return cpu;
    cpu.cpuid = true;
    // The vendor text lies in the order EBX, EDX, ECX; the thirteenth byte stays zero and ends the
    // string.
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
    if (top >= 0x80000004u) {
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

// Time-stamp counter ticks across 100 ms, in MHz.
double MeasureCpuMegahertz()
{
    const int64_t start = SystemClockMicroseconds();
    const unsigned long long ticks = __rdtsc();
    while (SystemClockMicroseconds() - start < 100000) {
    }
    const unsigned long long elapsed = __rdtsc() - ticks;
    // Ticks per microsecond are MHz: 300,000,000 / 100,000 gives 3000, and the integer division
    // drops any fraction.
    return static_cast<double>(elapsed / 100000);
}

#else

CpuFacts ReadCpuFacts()
{
    return CpuFacts{};
}

double MeasureCpuMegahertz()
{
    return 0.0;
}

#endif
