// handle.h - the engine's resource id.
//
// A signed 32-bit value: bit 31 clear, the type in bits 27-30, a check count in
// bits 16-26 and the slot index in bits 0-15; -1 is the universal failure.
#pragma once

#include <cstdint>

using Handle = int32_t;
constexpr Handle kInvalidHandle = -1;
