// code_page.h - Shift_JIS (code page 932) to and from UTF-8: the one
// converter each system gives (iconv on Linux, the code-page functions on
// Windows), under the path and text conversions of plain_file.h.
#pragma once

#include <string>

bool IsCp932Lead(unsigned char c);
// strict: false at the first invalid sequence; else each becomes '?'.
bool Cp932ToUtf8(const std::string& in, std::string& out, bool strict);
// Strict CP932 of one UTF-8 character, or false when it has none.
bool Utf8CharToCp932(const std::string& character, std::string& out);
// What CP932 cannot write becomes '?'.
std::string Utf8ToCp932(const std::string& text);
