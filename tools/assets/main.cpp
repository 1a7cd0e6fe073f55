// vaduvadoz-assets - writes the game's generated assets into a build folder.
//   vaduvadoz-assets OUTPUT_FOLDER
// Deterministic: the same bytes on every run. Writes OUTPUT_FOLDER/image/.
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
    const std::string image = std::string(argv[1]) + "/image";
    std::error_code ec;
    std::filesystem::create_directories(image, ec);
    if (ec || !WriteSoundEffects(image) || !WriteMusic(image)) {
        std::fprintf(stderr, "vaduvadoz-assets: cannot write into %s\n", image.c_str());
        return 1;
    }
    return 0;
}
