// asset_loading.cpp - the game's assets, loaded once in their order: the models of
// "data" (with the three reels and the eight digit wheels as copies of their
// source models), the pictures of "image", then the sound effects with three
// playback buffers each. A file that cannot be loaded leaves -1, its item is
// simply missing or silent, and it is named on the terminal. A picture with
// words, and the cabinet with its marquee, is taken from the language's folder
// ("image\\en\\m1.png", "data\\en\\dis.mqo") where the asset generator made
// one for it.
#include "game/shell/asset_loading.h"

#include <cstdio>
#include <initializer_list>

#include "engine/file/archive.h"
#include "engine/file/stream.h"
#include "engine/graphics/image.h"
#include "engine/model/camera.h"
#include "engine/model/model.h"
#include "engine/file/whole_file.h"
#include "engine/sound/sound.h"
#include "game/rules/game_state.h"
#include "game/rules/outside.h"
#include "game/show/assets.h"
#include "game/show/language.h"

namespace {

// An asset's handle, with the file named on the terminal when it could not be loaded.
Handle Said(Handle handle, const char* path)
{
    if (handle == kInvalidHandle) std::fprintf(stderr, "vaduvadoz: cannot load %s\n", PathForMessages(GamePath(path)).c_str());
    return handle;
}
Handle Model(const char* path) { return Said(LoadModel(path), path); }
Handle Image(const char* path)
{
    const std::string own = LanguageAssetPath(path);
    return Said(LoadImageFile(own.c_str(), 0), own.c_str());
}

Handle Picture(const char* format, int n)
{
    char path[32];
    std::snprintf(path, sizeof path, format, n);
    return Image(path);
}

}  // namespace

std::string LanguageAssetPath(const char* path)
{
    const std::string name = path;
    const size_t folder = name.find('\\');
    if (GetLanguage() == Language::Japanese || folder == std::string::npos) return name;
    const std::string own = name.substr(0, folder + 1) + LanguageName(GetLanguage()) + name.substr(folder);
    return FileExists(GamePath(own)) ? own : name;
}

void PrepareAssetLoading()
{
    SetArchiveExtension("pack");
    SetTransparentColor(86, 56, 56);
    CreateSpotLight(Vector3{320, -5, 1300}, Vector3{0, -1, 0}, 1.5707964f, 0.7853982f, 100, 0, 0.0001f, 0);
}

bool LoadAssets()
{
    GameAssets& a = gameAssets;
    a.table = Model("data\\dai.mqo");
    a.pusher = Model("data\\push.mqo");
    a.medal = 0;
    if (gameState.medalModelOption == 0) a.medal = Model("data\\coin.mqo");
    if (gameState.medalModelOption == 1) a.medal = Model("data\\coin3.mqo");
    // The detailed medal's levels of detail; without them (or with the
    // low-cost medal) every medal is drawn with the one model.
    const char* const fewerSides[2] = {"data\\coin12.mqo", "data\\coin8.mqo"};
    for (int level = 0; level < 2; ++level) {
        Handle model = gameState.medalModelOption == 0 ? Model(fewerSides[level]) : kInvalidHandle;
        a.medalFewerSides[level] = model != kInvalidHandle ? model : (level > 0 ? a.medalFewerSides[level - 1] : a.medal);
    }
    a.ball = Model("data\\coin2.mqo");
    a.dropper = Model("data\\at.mqo");
    a.rouletteDisc = Model("data\\boolt2.mqo");
    a.rouletteBase = Model("data\\booltb.mqo");
    a.rouletteBall = Model("data\\tama.mqo");
    a.cabinet = Model(LanguageAssetPath("data\\dis.mqo").c_str());
    a.lift = Model("data\\bs.mqo");
    a.frontPanel = Model("data\\ban.mqo");
    a.reelSource = Model("data\\lool.mqo");
    for (Handle& reel : a.reel) reel = DuplicateModel(a.reelSource);
    a.digitSource = Model("data\\suuzi.mqo");
    for (Handle& digit : a.payoutDigit) digit = DuplicateModel(a.digitSource);
    for (Handle& digit : a.poolDigit) digit = DuplicateModel(a.digitSource);

    a.panel = Image("image\\ban.jpg");
    a.boardTrack = Image("image\\sugo.png");
    a.boardFrame = Image("image\\sugo2.png");
    a.ballIcon = Image("image\\bol.png");
    a.challenge = Image("image\\renda.png");
    a.jackpotIntro = Image("image\\renda2.png");
    a.plain = Image("image\\plain.png");
    for (int n = 0; n <= 9; ++n) a.digit[n] = Picture("image\\%d.png", n);
    a.win[1] = Image("image\\win.png");
    a.win[2] = Image("image\\win2.png");
    a.win[3] = Image("image\\win3.png");
    for (int n = 1; n <= 8; ++n) a.message[n] = Picture("image\\m%d.png", n);
    for (int n = 1; n <= 13; ++n) a.fever[n] = Picture("image\\b%d.png", n);

    // Without a sound device there is nothing to load the effects into: said
    // once, and the machine plays silent.
    if (!IsSoundSystemRunning()) std::fprintf(stderr, "vaduvadoz: no sound device: the game plays silent\n");
    for (int n = 1; n <= kEffectCount && IsSoundSystemRunning(); ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "image\\kouka%d.wav", n);
        a.sound[n] = Said(LoadSoundFile(GamePath(path), 3, -1), path);
    }
    // Without these there is no machine to see: the table, its pusher, the
    // cabinet around them and the panel in front.
    for (Handle body : {a.table, a.pusher, a.cabinet, a.frontPanel, a.panel}) {
        if (body == kInvalidHandle) return false;
    }
    return true;
}
