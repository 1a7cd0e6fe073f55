// paths.h - the program's two path types (NativePath, GamePath), as the
// engine and the game name them. They are the platform layer's own
// (engine/platform/system/paths.h), so that a path keeps its type from the
// command line down to the system's call.
#pragma once

#include "engine/platform/system/paths.h"
