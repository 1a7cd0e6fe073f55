// catalogue.h - reading a compiled message catalogue (gettext's .mo
// format): the game's texts and the asset generator's pictures both go by it.
#pragma once

#include <cstddef>
#include <string>

// The translation of a UTF-8 message id in a compiled catalogue (.mo bytes),
// or "" when it has none; false when the bytes are not a catalogue.
bool LookUpCatalogue(const unsigned char* mo, size_t size, const std::string& id, std::string& translation);
