// machine_facts_web.cpp - a page's memory: the program's heap and how far
// it may grow.
#include "engine/platform/system/machine_facts.h"

#include <emscripten/heap.h>

bool ReadMemoryFacts(double& totalMegabytes, double& availableMegabytes)
{
    const double heapMax = static_cast<double>(emscripten_get_heap_max());
    totalMegabytes = heapMax / 1048576.0;
    availableMegabytes = (heapMax - static_cast<double>(emscripten_get_heap_size())) / 1048576.0;
    return true;
}
