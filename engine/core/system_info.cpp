// system_info.cpp - facts about this machine for the log: uname, CPUID, the
// time-stamp counter's rate, and sysinfo's memory figures.
#include "engine/core/system_info.h"

#include <cpuid.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/time_random.h"
#include "engine/platform/system/system_clock.h"

namespace {

constexpr const char* kEngineVersion = "3.01a";

struct CpuFacts {
    bool cpuid = false;
    bool tsc = false;
    bool mmx = false;
    bool sse = false;
    bool sse2 = false;
    char vendor[13] = {};
    char brand[49] = {};
};

CpuFacts ReadCpu()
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
    return static_cast<double>(elapsed / 100000);
}

}  // namespace

std::string OperatingSystemLine()
{
    utsname name{};
    if (uname(&name) != 0) return "Linux ( Build 0  )";
    // The kernel's version text starts "#<build> ..."; the rest stands where a service pack would.
    int build = 0;
    const char* rest = name.version;
    if (rest[0] == '#') {
        build = std::atoi(rest + 1);
        while (*rest && *rest != ' ') ++rest;
        while (*rest == ' ') ++rest;
    }
    char line[600];
    std::snprintf(line, sizeof line, "%s %s ( Build %d %s )", name.sysname, name.release, build, rest);
    return line;
}

void WriteSystemInformation()
{
    WriteLog("システムの情報を出力します\n");
    LogIndentUp();
    WriteLogFormat("DUvuvav Ver%s", kEngineVersion);
    WriteLog("ＯＳ  ");
    WriteLogFormat("%s", OperatingSystemLine().c_str());
    const CpuFacts cpu = ReadCpu();
    if (cpu.tsc) WriteLogFormat("ＣＰＵ動作速度：大体%.2fGHz", MeasureCpuMegahertz() / 1000.0);
    if (!cpu.cpuid) {
        WriteLog("ＣＰＵＩＤ命令は使えません\n");
    } else if (!cpu.mmx) {
        WriteLog("ＭＭＸは使えません\n");
    } else {
        WriteLog("ＭＭＸ命令を使用します\n");
        if (cpu.sse) WriteLog("ＳＳＥ命令が使用可能です\n");
        if (cpu.sse2) WriteLog("ＳＳＥ２命令が使用可能です\n");
    }
    if (cpu.cpuid) {
        WriteLogFormat("ＣＰＵベンダ：%s", cpu.vendor);
        if (cpu.brand[0]) WriteLogFormat("ＣＰＵ名：%s", cpu.brand);
    }
    LogIndentDown();
}

void WriteMemoryInformation()
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0) return;
    const double unit = static_cast<double>(info.mem_unit);
    WriteLogFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", info.totalram * unit / 1048576.0,
                   (info.freeram + info.bufferram) * unit / 1048576.0);
}
