// machine_facts_linux.cpp - the machine's memory (sysinfo).
#include "engine/platform/system/machine_facts.h"

#include <sys/sysinfo.h>

bool ReadMemoryFacts(double& totalMegabytes, double& availableMegabytes)
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0) return false;
    // sysinfo counts memory in units of mem_unit bytes; a double keeps the products from
    // overflowing a 32-bit long: 2097152 units of 4096 give 8192 MiB.
    const double unit = static_cast<double>(info.mem_unit);
    totalMegabytes = info.totalram * unit / 1048576.0;
    availableMegabytes = (info.freeram + info.bufferram) * unit / 1048576.0;
    return true;
}
