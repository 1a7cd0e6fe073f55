// icons.cpp - the desktop's icon files: the program's medal icon at each
// size of the hicolor icon theme, as <folder>/<N>x<N>/apps/vaduvadoz.png.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "game/icon_picture.h"
#include "tools/assets/canvas.h"
#include "tools/assets/generators.h"

bool WriteIcons(const std::string& folder)
{
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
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
    return true;
}
