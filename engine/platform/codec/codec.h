// codec.h - the compressed-sound decoders: WAV formats other than PCM
// (libsndfile: IMA and MS ADPCM, G.711 ...), Ogg Vorbis (vorbisfile over a
// memory reader) and MP3 (libmpg123). Each takes a whole file image and gives
// 16-bit PCM, or false when the data is not its format or is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedPcm {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;   // interleaved, 16-bit
};

bool DecodeOtherWave(const uint8_t* data, size_t size, DecodedPcm& out);
bool DecodeOggVorbis(const uint8_t* data, size_t size, DecodedPcm& out);
bool DecodeMp3(const uint8_t* data, size_t size, DecodedPcm& out);

// The offset of the first MPEG audio frame header (after an ID3v2 tag), or -1.
int64_t FindMp3FrameStart(const uint8_t* data, size_t size);
