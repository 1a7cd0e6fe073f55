// vaduvadoz-cp932 - run on the build machine for a build whose compiler has
// no Shift_JIS execution character set (the browser's):
//   vaduvadoz-cp932 table OUT.cpp          the engine's CP932 code tables
//   vaduvadoz-cp932 literals IN OUT        IN with its literals as Shift_JIS bytes
// OUT is written only when its text changes, so that what depends on it is
// not rebuilt for nothing.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cp932/cp932_tool.h"

namespace {

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool WriteIfChanged(const std::string& path, const std::string& text)
{
    std::string old;
    if (ReadFile(path, old) && old == text) return true;
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << text) || !out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "table" && argc == 3) {
        if (WriteIfChanged(argv[2], MakeCp932TableSource())) return 0;
        std::fprintf(stderr, "vaduvadoz-cp932: cannot write %s\n", argv[2]);
        return 1;
    }
    if (mode == "literals" && argc == 4) {
        std::string source, converted, error;
        if (!ReadFile(argv[2], source)) {
            std::fprintf(stderr, "vaduvadoz-cp932: cannot read %s\n", argv[2]);
            return 1;
        }
        if (!ConvertLiteralsToCp932(source, converted, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        if (WriteIfChanged(argv[3], converted)) return 0;
        std::fprintf(stderr, "vaduvadoz-cp932: cannot write %s\n", argv[3]);
        return 1;
    }
    std::fprintf(stderr, "usage: vaduvadoz-cp932 table OUT.cpp | literals IN OUT\n");
    return 2;
}
