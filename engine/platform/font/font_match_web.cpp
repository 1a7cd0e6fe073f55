// font_match_web.cpp - the browser has no fontconfig: every face is the
// IPAGothic file the page brings, the face fontconfig gives the engine's
// names on Linux.
#include "engine/platform/font/font_match.h"

bool PlatformStartFontMatch()
{
    return true;
}

void PlatformStopFontMatch() {}

bool PlatformMatchFontFile(const std::string&, std::string& file, int& index)
{
    file = "/app/share/fonts/ipag.ttf";
    index = 0;
    return true;
}
