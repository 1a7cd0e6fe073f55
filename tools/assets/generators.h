// generators.h - the asset generators of vaduvadoz-assets.
#pragma once

#include <string>

bool WriteSoundEffects(const std::string& folder);   // kouka1.wav .. kouka12.wav
bool WriteMusic(const std::string& folder);          // music1.mid .. music4.mid
bool WritePictures(const std::string& folder);       // the 2D pictures of image/
bool WriteModels(const std::string& folder);         // the models of data/ and their textures
bool WriteIcons(const std::string& folder);          // the desktop icon files, <N>x<N>/apps/vaduvadoz.png
