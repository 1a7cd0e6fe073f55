// system_info.cpp - the start-up log's lines about this machine.
#include "engine/core/system_info.h"

#include "engine/core/log.h"
#include "engine/platform/system/machine_facts.h"

namespace {

// Writes this machine's facts to the start-up log, taking them from the platform layer and
// formatting them here; the system line and the language are passed on unchanged.
constexpr const char* kEngineVersion = "3.01a";

}  // namespace

std::string OperatingSystemLine()
{
    return PlatformOperatingSystemLine();
}

std::string UserLanguage()
{
    return PlatformUserLanguage();
}

void WriteSystemInformation()
{
    WriteLog("システムの情報を出力します\n");
    LogIndentUp();
    WriteLogFormat("DUvuvav Ver%s", kEngineVersion);
    WriteLog("ＯＳ  ");
    WriteLogFormat("%s", OperatingSystemLine().c_str());
    const CpuFacts cpu = ReadCpuFacts();
    // The measured megahertz are divided by 1000 for display, so 3200 is logged as 3.20GHz.
    // Without the tsc flag nothing is measured and the line is left out.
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
    double total = 0, available = 0;
    // When the platform cannot give the figures, no memory line is written.
    if (!ReadMemoryFacts(total, available)) return;
    WriteLogFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", total, available);
}
