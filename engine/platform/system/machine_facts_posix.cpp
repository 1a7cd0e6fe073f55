// machine_facts_posix.cpp - the system's line from uname (Linux, and the
// browser's runtime, which answers as Emscripten).
#include "engine/platform/system/machine_facts.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>

std::string PlatformUserLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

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
