// main_loop.h - the program: start-up, the frame loop, and the ways out.
#pragma once

int RunGame();   // 0 after a normal end (every way out saves), -1 when the engine cannot start
