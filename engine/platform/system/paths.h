// paths.h - the two kinds of path the program passes around, a type each,
// so that one cannot be given where the other is meant.
//
// NativePath: a file as the system and the player name it: UTF-8 with "/"
// between components on every system (the Windows layer makes UTF-16 at each
// call). Paths from the command line, the environment and the system's
// folders are native, and so are the files written through the C library.
//
// GamePath: a file as the engine's file layer names it, in Shift_JIS (the
// archives, the save folder, the whole-file reads and writes). A character
// Shift_JIS cannot write travels as an escape and comes back unchanged.
//
// A path is converted once where it enters (engine/file/folders.h: GamePathOf,
// NativePathOf) and its text is taken out only where it leaves for the system
// or the terminal.
#pragma once

#include <string>
#include <utility>

class NativePath {
public:
    NativePath() = default;
    explicit NativePath(std::string utf8) : utf8_(std::move(utf8)) {}
    const std::string& Utf8() const { return utf8_; }
    bool empty() const { return utf8_.empty(); }
    bool operator==(const NativePath&) const = default;

private:
    std::string utf8_;
};

class GamePath {
public:
    GamePath() = default;
    explicit GamePath(std::string shiftJis) : shiftJis_(std::move(shiftJis)) {}
    const std::string& ShiftJis() const { return shiftJis_; }
    const char* c_str() const { return shiftJis_.c_str(); }
    bool empty() const { return shiftJis_.empty(); }
    bool operator==(const GamePath&) const = default;

private:
    std::string shiftJis_;
};

// A file or folder inside a folder of the same kind.
inline NativePath operator/(const NativePath& folder, const std::string& name)
{
    return NativePath(folder.empty() ? name : folder.Utf8() + "/" + name);
}
