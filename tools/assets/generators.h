// generators.h - the asset generators of vaduvadoz-assets.
#pragma once

#include <string>

bool WriteSoundEffects(const std::string& folder);   // kouka1.wav .. kouka12.wav
bool WriteMusic(const std::string& folder);          // music1.mid .. music4.mid
bool WritePictures(const std::string& folder);       // the 2D pictures of image/
// The pictures with words, in the language of a compiled catalogue (.mo
// bytes), into that language's folder (image/<language>/). Their texts are
// the message ids of the game's catalogue (marked T in pictures.cpp).
bool WriteTranslatedPictures(const std::string& folder, const std::string& catalogue);
bool WriteModels(const std::string& folder);         // the models of data/ and their textures
// The models with words (the cabinet, for its marquee), in the language of a
// compiled catalogue, into data/<language>/; nothing where the words are the
// Japanese ones.
bool WriteTranslatedModels(const std::string& folder, const std::string& catalogue);
bool WriteIcons(const std::string& folder);          // the desktop icon files, <N>x<N>/apps/vaduvadoz.png
