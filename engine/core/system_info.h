// system_info.h - the system-information lines of the start-up log.
#pragma once

#include <string>

void WriteSystemInformation();       // OS, CPU speed, instruction sets, vendor and brand
void WriteMemoryInformation();       // total and available physical memory
std::string OperatingSystemLine();
// The user's language as the system names it: a locale ("ja_JP.UTF-8") or a
// tag ("en-GB"); "" when it does not say.
std::string UserLanguage();   // "Linux 6.1.0-18-amd64 ( Build 1 SMP ... )"
