// assets.cpp - the loaded assets' handles.
#include "game/show/assets.h"

#include <cstring>

// Holds the one shared table of handles and resets it: all zero, except the sounds, which get
// kInvalidHandle.
GameAssets gameAssets = [] {
    GameAssets none;
    std::memset(&none, 0, sizeof none);
    for (Handle& sound : none.sound) sound = kInvalidHandle;
    return none;
}();

void ForgetGameAssets()
{
    std::memset(&gameAssets, 0, sizeof gameAssets);
    for (Handle& sound : gameAssets.sound) sound = kInvalidHandle;
}
