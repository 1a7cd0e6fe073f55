// vaduvadoz-assets - writes the game's generated assets into a build folder.
//   vaduvadoz-assets OUTPUT_FOLDER [--catalogue LANGUAGE FILE.mo]...
// Deterministic: the same bytes on every run. Writes OUTPUT_FOLDER/image/
// (pictures, effects, music), OUTPUT_FOLDER/data/ (models, their textures) and
// OUTPUT_FOLDER/icons/ (the desktop icon in the hicolor theme's sizes); for
// each catalogue, OUTPUT_FOLDER/image/LANGUAGE/ and OUTPUT_FOLDER/data/LANGUAGE/
// with the pictures and models whose words differ in that language (the game
// takes the rest from image/ and data/).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/assets/generators.h"

namespace {

std::string ReadFile(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a language's own pictures and models left out where they are the
// Japanese ones, byte for byte.
void RemoveUnchanged(const std::string& folder, const std::string& japaneseFolder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        bool read = false, readJapanese = false;
        const std::string own = ReadFile(entry.path().string(), read);
        const std::string japanese = ReadFile(japaneseFolder + "/" + entry.path().filename().string(), readJapanese);
        if (read && readJapanese && own == japanese) std::filesystem::remove(entry.path(), ec);
    }
}

// A language's pictures (image/<language>/) and models (data/<language>/).
bool WriteLanguage(const std::string& image, const std::string& data, const std::string& language, const std::string& moPath)
{
    bool ok = false;
    const std::string catalogue = ReadFile(moPath, ok);
    const std::string pictures = image + "/" + language, models = data + "/" + language;
    std::error_code ec;
    std::filesystem::create_directories(pictures, ec);
    if (!ec) std::filesystem::create_directories(models, ec);
    if (!ok || ec || !WriteTranslatedPictures(pictures, catalogue) || !WriteTranslatedModels(models, catalogue)) return false;
    RemoveUnchanged(pictures, image);
    RemoveUnchanged(models, data);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    struct Catalogue {
        std::string language, path;
    };
    std::vector<Catalogue> catalogues;
    bool usage = argc < 2;
    for (int i = 2; i < argc && !usage; i += 3) {
        usage = i + 2 >= argc || std::string(argv[i]) != "--catalogue";
        if (!usage) catalogues.push_back(Catalogue{argv[i + 1], argv[i + 2]});
    }
    if (usage) {
        std::fprintf(stderr, "usage: vaduvadoz-assets OUTPUT_FOLDER [--catalogue LANGUAGE FILE.mo]...\n");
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
    for (const Catalogue& c : catalogues) {
        if (!WriteLanguage(image, data, c.language, c.path)) {
            std::fprintf(stderr, "vaduvadoz-assets: cannot make the %s pictures from %s\n", c.language.c_str(), c.path.c_str());
            return 1;
        }
    }
    return 0;
}
