// midi_player.h - the MIDI sequencer stand-in: FluidSynth's synthesizer and
// Standard MIDI File player, rendered into the mixer.
//
// The soundfont is $VADUVADOZ_SOUNDFONT, else the first of FluidR3_GM.sf2,
// default-GM.sf2 and TimGM6mb.sf2 in /usr/share/sounds/sf2. The player runs on
// the samples the mixer asks for (no timer thread); the end of a piece is
// seen from the player's tick against its total ticks and reported once by
// MidiTakeEnded, from which the music Part restarts a looping piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

bool MidiStart(std::string& error);   // synthesizer and soundfont; false with a reason
void MidiStop();
bool MidiRunning();
bool MidiPlay(const uint8_t* data, size_t size);   // from the start; replaces any piece
bool MidiRestart();                                 // the current piece from the start
void MidiStopPlayback();
bool MidiIsPlaying();
bool MidiTakeEnded();                               // true once after a piece has played to its end
std::string MidiSoundfontPath();                    // the soundfont found, or empty
// The player's music level, 0..1. The synthesizer renders into the mixer,
// whose music gain (MixerSetGroupGains) carries it; the Windows sequencer
// scales each channel's volume controller, never the device's own level.
void MidiSetLevel(float level);
