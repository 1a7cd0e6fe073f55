// icons.cpp - the desktop's icon files: the program's medal icon at each
// size of the hicolor icon theme, as <folder>/<N>x<N>/apps/vaduvadoz.png,
// and the same pictures in one Windows icon file, <folder>/vaduvadoz.ico
// (its entries hold the PNG files as they are, which Windows reads since
// Vista), for the Windows program's icon resource.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "game/shell/icon_picture.h"
#include "tools/assets/canvas.h"
#include "tools/assets/generators.h"

namespace {

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteWindowsIcon(const std::string& folder, const std::vector<int>& sizes)
{
    std::vector<std::vector<uint8_t>> pictures;
    for (const int size : sizes) {
        std::ifstream in(folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/vaduvadoz.png",
                         std::ios::binary);
        pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (pictures.back().empty()) return false;
    }
    std::vector<uint8_t> file;
    PutLittle(file, 0, 2);   // reserved
    PutLittle(file, 1, 2);   // an icon
    PutLittle(file, static_cast<uint32_t>(sizes.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        file.push_back(static_cast<uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));   // 0 stands for 256
        file.push_back(static_cast<uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
        PutLittle(file, 0, 2);    // no palette, reserved
        PutLittle(file, 1, 2);    // planes
        PutLittle(file, 32, 2);   // bits a pixel
        PutLittle(file, static_cast<uint32_t>(pictures[i].size()), 4);
        PutLittle(file, offset, 4);
        offset += static_cast<uint32_t>(pictures[i].size());
    }
    for (const auto& picture : pictures) file.insert(file.end(), picture.begin(), picture.end());
    std::ofstream out(folder + "/vaduvadoz.ico", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

}  // namespace

bool WriteIcons(const std::string& folder)
{
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 192, 256, 512}) {
        std::vector<uint32_t> argb(static_cast<size_t>(size) * size);
        DrawProgramIcon(size, argb.data());
        Canvas canvas(size, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint32_t p = argb[static_cast<size_t>(y) * size + x];
                canvas.At(x, y) = Rgba{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                                       static_cast<uint8_t>(p >> 24)};
            }
        }
        const std::string apps = folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(apps, ec);
        if (ec || !canvas.WritePng(apps + "/vaduvadoz.png")) return false;
    }
    return WriteWindowsIcon(folder, {16, 24, 32, 48, 64, 256});
}
