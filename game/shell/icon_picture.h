// icon_picture.h - the program's icon, a gold medal, drawn at any size: the
// window's icon and the desktop's icon files are drawn by the same function.
#pragma once

#include <cstdint>

// Fills `argb` (size x size pixels, 32-bit ARGB, rows top down).
void DrawProgramIcon(int size, uint32_t* argb);
