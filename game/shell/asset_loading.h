// asset_loading.h - loading every asset the game uses, once, into GameAssets
// (game/show/assets.h).
#pragma once

#include <string>

// Loads the assets in their order: an asset that cannot be loaded leaves -1
// in its place and is simply missing (silent), and is named on stderr. False
// when the machine itself cannot be drawn (its table, pusher, cabinet or panel).
bool LoadAssets();

// Before the assets: each asset folder may be an archive "<folder>.pack", the
// pictures' transparent colour, and the spot light over the roulette.
void PrepareAssetLoading();
// The file of the player's language where there is one ("image\\X" as
// "image\\<language>\\X", in the folder or its archive), else the Japanese one.
std::string LanguageAssetPath(const char* path);
