// link_check.cpp - the program each engine layer is linked whole into, with
// only the layers below it (engine/CMakeLists.txt). It is built, never run.
int main()
{
    return 0;
}
