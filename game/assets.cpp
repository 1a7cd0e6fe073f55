// assets.cpp - the game's assets, loaded once in their order: the models of
// "data" (with the three reels and the eight digit wheels as copies of their
// source models), the pictures of "image", then the sound effects with three
// playback buffers each. Nothing is checked: a file that cannot be loaded
// leaves -1 and its item is simply missing or silent.
#include "game/assets.h"

#include <cstdio>

#include "engine/file/archive.h"
#include "engine/graphics/image.h"
#include "engine/model/camera.h"
#include "engine/model/model.h"
#include "engine/sound/sound.h"
#include "game/game_state.h"
#include "game/sound_events.h"

namespace {

Handle Picture(const char* format, int n)
{
    char path[32];
    std::snprintf(path, sizeof path, format, n);
    return LoadImageFile(path, 0);
}

}  // namespace

void PrepareAssetLoading()
{
    SetArchiveExtension("pack");
    SetTransparentColor(86, 56, 56);
    CreateSpotLight(Vector3{320, -5, 1300}, Vector3{0, -1, 0}, 1.5707964f, 0.7853982f, 100, 0, 0.0001f, 0);
}

void LoadAssets()
{
    GameAssets& a = gameWork.assets;
    a.table = LoadModel("data\\dai.mqo");
    a.pusher = LoadModel("data\\push.mqo");
    a.medal = 0;
    if (gameState.medalModelOption == 0) a.medal = LoadModel("data\\coin.mqo");
    if (gameState.medalModelOption == 1) a.medal = LoadModel("data\\coin3.mqo");
    // The detailed medal's levels of detail; without them (or with the
    // low-cost medal) every medal is drawn with the one model.
    const char* const fewerSides[2] = {"data\\coin12.mqo", "data\\coin8.mqo"};
    for (int level = 0; level < 2; ++level) {
        Handle model = gameState.medalModelOption == 0 ? LoadModel(fewerSides[level]) : kInvalidHandle;
        a.medalFewerSides[level] = model != kInvalidHandle ? model : (level > 0 ? a.medalFewerSides[level - 1] : a.medal);
    }
    a.ball = LoadModel("data\\coin2.mqo");
    a.dropper = LoadModel("data\\at.mqo");
    a.rouletteDisc = LoadModel("data\\boolt2.mqo");
    a.rouletteBase = LoadModel("data\\booltb.mqo");
    a.rouletteBall = LoadModel("data\\tama.mqo");
    a.cabinet = LoadModel("data\\dis.mqo");
    a.lift = LoadModel("data\\bs.mqo");
    a.frontPanel = LoadModel("data\\ban.mqo");
    a.reelSource = LoadModel("data\\lool.mqo");
    for (Handle& reel : a.reel) reel = DuplicateModel(a.reelSource);
    a.digitSource = LoadModel("data\\suuzi.mqo");
    for (Handle& digit : a.payoutDigit) digit = DuplicateModel(a.digitSource);
    for (Handle& digit : a.poolDigit) digit = DuplicateModel(a.digitSource);

    a.panel = LoadImageFile("image\\ban.jpg", 0);
    a.boardTrack = LoadImageFile("image\\sugo.png", 0);
    a.boardFrame = LoadImageFile("image\\sugo2.png", 0);
    a.ballIcon = LoadImageFile("image\\bol.png", 0);
    a.challenge = LoadImageFile("image\\renda.png", 0);
    a.jackpotIntro = LoadImageFile("image\\renda2.png", 0);
    for (int n = 0; n <= 9; ++n) a.digit[n] = Picture("image\\%d.png", n);
    a.win[1] = LoadImageFile("image\\win.png", 0);
    a.win[2] = LoadImageFile("image\\win2.png", 0);
    a.win[3] = LoadImageFile("image\\win3.png", 0);
    for (int n = 1; n <= 8; ++n) a.message[n] = Picture("image\\m%d.png", n);
    for (int n = 1; n <= 13; ++n) a.fever[n] = Picture("image\\b%d.png", n);

    for (int n = 1; n <= kEffectCount; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "image\\kouka%d.wav", n);
        a.sound[n] = LoadSoundFile(path, 3, -1);
    }
}
