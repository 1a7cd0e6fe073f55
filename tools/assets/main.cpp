// vaduvadoz-assets - writes the game's generated assets into a build folder.
//   vaduvadoz-assets OUTPUT_FOLDER
// Deterministic: the same bytes on every run. Writes OUTPUT_FOLDER/image/
// (pictures, effects, music), OUTPUT_FOLDER/data/ (models, their textures) and
// OUTPUT_FOLDER/icons/ (the desktop icon in the hicolor theme's sizes).
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/assets/generators.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vaduvadoz-assets OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string image = std::string(argv[1]) + "/image", data = std::string(argv[1]) + "/data",
                      icons = std::string(argv[1]) + "/icons";
    std::error_code ec;
    std::filesystem::create_directories(image, ec);
    std::filesystem::create_directories(data, ec);
    if (ec || !WriteSoundEffects(image) || !WriteMusic(image)) {
        std::fprintf(stderr, "vaduvadoz-assets: cannot write into %s\n", image.c_str());
        return 1;
    }
    if (!WriteIcons(icons)) {
        std::fprintf(stderr, "vaduvadoz-assets: cannot write into %s\n", icons.c_str());
        return 1;
    }
    if (!WritePictures(image) || !WriteModels(data)) {
        std::fprintf(stderr, "vaduvadoz-assets: cannot make the pictures or models (is fonts-ipafont-gothic installed?)\n");
        return 1;
    }
    return 0;
}
