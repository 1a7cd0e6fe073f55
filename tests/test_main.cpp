// On Linux the unit tests run headless: SDL's offscreen video driver and
// dummy audio driver, unless the caller chose others. (Windows tests draw in
// real windows.)
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
#ifndef _WIN32
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
