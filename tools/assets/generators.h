// generators.h - the asset generators of vaduvadoz-assets.
#pragma once

#include <string>

bool WriteSoundEffects(const std::string& folder);   // kouka1.wav .. kouka12.wav
bool WriteMusic(const std::string& folder);          // music1.mid .. music4.mid
