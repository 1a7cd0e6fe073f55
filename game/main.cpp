// vaduvadoz - the medal-pusher machine.
#include "game/main_loop.h"

int main()
{
    return RunGame();
}
