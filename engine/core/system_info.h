// system_info.h - the system-information lines of the start-up log.
#pragma once

#include <string>

void WriteSystemInformation();       // OS, CPU speed, instruction sets, vendor and brand
void WriteMemoryInformation();       // total and available physical memory
std::string OperatingSystemLine();   // "Linux 6.1.0-18-amd64 ( Build 1 SMP ... )"
