// machine_facts.h - what the start-up log says of this machine: the
// processor (CPUID and the time-stamp counter), the operating system and the
// physical memory.
#pragma once

#include <string>

struct CpuFacts {
    bool cpuid = false;
    bool tsc = false;
    bool mmx = false;
    bool sse = false;
    bool sse2 = false;
    char vendor[13] = {};
    char brand[49] = {};   // spaces around it removed; empty when the processor has none
};

CpuFacts ReadCpuFacts();
double MeasureCpuMegahertz();              // time-stamp counter ticks across 100 ms
std::string PlatformOperatingSystemLine(); // "Linux 6.1.0-18-amd64 ( Build 1 SMP ... )"
// Total and available (free and buffer) physical memory in MiB; false when unknown.
bool ReadMemoryFacts(double& totalMegabytes, double& availableMegabytes);
// The user's language as the system names it: the locale of messages
// (LC_ALL, LC_MESSAGES, LANG: "ja_JP.UTF-8"; a page's is its browser's
// language), or on Windows the user's interface language ("ja-JP", "fr-FR").
// Empty when none is set.
std::string PlatformUserLanguage();
