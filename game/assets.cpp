// assets.cpp - the game's assets. The sound effects "image\\kouka1.wav" to
// "image\\kouka12.wav" load with three playback buffers each, so up to three
// plays of one effect overlap. (The models and pictures, which load before
// them, come with the engine's model and picture parts.)
#include "game/assets.h"

#include <cstdio>

#include "engine/sound/sound.h"
#include "game/game_state.h"

void LoadAssets()
{
    for (int n = 1; n <= 12; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "image\\kouka%d.wav", n);
        gameWork.assets.sound[n] = LoadSoundFile(path, 3, -1);
    }
}
