// program_icon.h - the program's icon (resource id 101): a gold medal.
#pragma once

constexpr int kProgramIconId = 101;

void RegisterProgramIcon();   // makes the picture known to the window under its id
