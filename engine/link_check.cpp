// link_check.cpp - the program each engine layer and each of the game's
// rooms is linked whole into, with only what lies below it
// (engine/CMakeLists.txt, game/CMakeLists.txt). It is built, never run.
int main()
{
    return 0;
}
