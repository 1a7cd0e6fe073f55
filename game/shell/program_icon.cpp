// program_icon.cpp - the window's icon, drawn once at 48 x 48.
#include "game/shell/program_icon.h"

#include <cstdint>

#include "engine/app/window.h"
#include "game/shell/icon_picture.h"

void RegisterProgramIcon()
{
    constexpr int kSize = 48;
    static uint32_t pixels[kSize * kSize];
    DrawProgramIcon(kSize, pixels);
    RegisterIconResource(kProgramIconId, pixels, kSize, kSize);
}
