// wide_text.h - UTF-8 to UTF-16 for the Windows back ends' wide-character calls.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>

inline std::wstring Wide(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
    wide.resize(std::wcslen(wide.c_str()));
    return wide;
}
