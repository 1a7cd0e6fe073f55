// A Standard MIDI File of one note, made in the test.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

// One note of the given length in beats (2 or more) at 120 beats a minute (half a second a beat).
inline std::vector<uint8_t> Melody(uint8_t note, uint8_t beats)
{
    std::vector<uint8_t> track = {0x00, 0xC0, 0x00,                    // piano
                                  0x00, 0x90, note, 0x70,              // note on
                                  0x81, static_cast<uint8_t>(beats * 96 - 128), 0x80, note, 0x00,   // after beats * 96 ticks: off
                                  0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                                 static_cast<uint8_t>(track.size())};
    for (const uint8_t b : track) file.push_back(b);
    return file;
}

}  // namespace test
