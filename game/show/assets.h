// assets.h - the handles of everything the show draws and plays, loaded once
// at start-up (game/shell/asset_loading.h). A handle that could not be loaded
// is -1, or 0 before the loading.
#pragma once

#include "engine/core/handle.h"

// Handles loaded at start-up. Effects, messages and fever pictures are
// numbered as their files ("image\\kouka1.wav" is sound 1); index 0 is unused.
struct GameAssets {
    Handle table, pusher, medal, ball, dropper, rouletteDisc, rouletteBase, rouletteBall, cabinet, lift, frontPanel;
    Handle medalFewerSides[2];   // the medal with fewer sides (12, 8), drawn where it covers fewer pixels
    Handle reelSource, reel[3];
    Handle digitSource, payoutDigit[4], poolDigit[4];
    Handle panel, boardTrack, boardFrame, ballIcon, challenge, jackpotIntro;
    Handle plain;                // white, tinted for the boxes of the player's aids
    Handle digit[10];
    Handle win[4];
    Handle message[9];
    Handle fever[14];
    Handle sound[13];
};

extern GameAssets gameAssets;   // every handle 0, the effects -1, until the assets are loaded
void ForgetGameAssets();        // back to that: nothing loaded
