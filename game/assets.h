// assets.h - loading every asset the game uses, once, into GameAssets.
#pragma once

// Loads the assets in their order: an asset that cannot be loaded leaves -1
// in its place and is simply missing (silent), and is named on stderr. False
// when the machine itself cannot be drawn (its table, pusher, cabinet or panel).
bool LoadAssets();

// Before the assets: each asset folder may be an archive "<folder>.pack", the
// pictures' transparent colour, and the spot light over the roulette.
void PrepareAssetLoading();
