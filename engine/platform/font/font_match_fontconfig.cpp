// font_match_fontconfig.cpp - face names matched by fontconfig, with the
// Windows names the engine asks for taken as the IPA faces.
#include "engine/platform/font/font_match.h"

#include <fontconfig/fontconfig.h>

namespace {

FcConfig* g_config = nullptr;

// The Windows face names the engine asks for, and what stands in for them.
// (UTF-8: the sources' string literals are Shift_JIS in the program.)
const char* AliasConfiguration()
{
    return reinterpret_cast<const char*>(
        u8"<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
        u8"<alias binding=\"same\"><family>ＭＳ ゴシック</family><prefer><family>IPAGothic</family></prefer></alias>"
        u8"<alias binding=\"same\"><family>MS Gothic</family><prefer><family>IPAGothic</family></prefer></alias>"
        u8"<alias binding=\"same\"><family>ＭＳ Ｐゴシック</family><prefer><family>IPAPGothic</family></prefer></alias>"
        u8"<alias binding=\"same\"><family>MS PGothic</family><prefer><family>IPAPGothic</family></prefer></alias>"
        u8"</fontconfig>");
}

}  // namespace

bool PlatformStartFontMatch()
{
    if (!g_config) {
        g_config = FcInitLoadConfigAndFonts();
        if (!g_config) return false;
        FcConfigParseAndLoadFromMemory(g_config, reinterpret_cast<const FcChar8*>(AliasConfiguration()), FcFalse);
    }
    return true;
}

void PlatformStopFontMatch()
{
    if (g_config) FcConfigDestroy(g_config);
    g_config = nullptr;
}

bool PlatformMatchFontFile(const std::string& family, std::string& file, int& index)
{
    if (!g_config) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(g_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(g_config, pattern, &result);
    FcPatternDestroy(pattern);
    file.clear();
    index = 0;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
    }
    return !file.empty();
}
