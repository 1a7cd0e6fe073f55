// deflate.h - zlib streams written and read a piece at a time, for records
// written as the program runs (the journal): the platform's codec
// (DeflateWriter, InflateReader, Crc32), as the engine's file layer offers it.
#pragma once

#include "engine/platform/codec/deflate_stream.h"
