// code_page_table.cpp - Shift_JIS and UTF-8 through the engine's own code
// tables (cp932_table.h).
#include "engine/platform/system/code_page.h"

#include "engine/platform/system/cp932_table.h"

bool Cp932ToUtf8(const std::string& in, std::string& out, bool strict)
{
    return cp932table::Cp932ToUtf8(in, out, strict);
}

bool Utf8CharToCp932(const std::string& character, std::string& out)
{
    return cp932table::Utf8CharToCp932(character, out);
}

std::string Utf8ToCp932(const std::string& text)
{
    return cp932table::Utf8ToCp932(text);
}
