// font_match.h - how a face name becomes a font file for FreeType: each
// system that draws text with FreeType provides these (fontconfig on Linux,
// the page's bundled file in the browser).
#pragma once

#include <string>

bool PlatformStartFontMatch();   // false when there is no matcher to ask
void PlatformStopFontMatch();
// The file and face index that stand for `family` (UTF-8); false when none does.
bool PlatformMatchFontFile(const std::string& family, std::string& file, int& index);
