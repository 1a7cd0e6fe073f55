// machine_facts_linux.cpp - the system (uname) and its memory (sysinfo; in
// the browser, the program's heap and how far it may grow).
#include "engine/platform/system/machine_facts.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/sysinfo.h>
#endif
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>

std::string PlatformOperatingSystemLine()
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

bool ReadMemoryFacts(double& totalMegabytes, double& availableMegabytes)
{
#ifdef __EMSCRIPTEN__
    const double heapMax = static_cast<double>(emscripten_get_heap_max());
    totalMegabytes = heapMax / 1048576.0;
    availableMegabytes = (heapMax - static_cast<double>(emscripten_get_heap_size())) / 1048576.0;
    return true;
#else
    struct sysinfo info{};
    if (sysinfo(&info) != 0) return false;
    const double unit = static_cast<double>(info.mem_unit);
    totalMegabytes = info.totalram * unit / 1048576.0;
    availableMegabytes = (info.freeram + info.bufferram) * unit / 1048576.0;
    return true;
#endif
}
