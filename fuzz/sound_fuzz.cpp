// Fuzz target: the sound decoders (PCM WAV reader, libsndfile's other WAV
// formats, Ogg Vorbis, MP3) on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "engine/platform/codec/codec.h"
#include "engine/sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodedSound sound{};
    if (ReadPcmWave(data, size, sound)) {
        volatile uint8_t last = sound.pcmSize ? sound.pcm[sound.pcmSize - 1] : 0;   // must lie inside the input
        (void)last;
    }
    DecodedPcm pcm;
    DecodeOtherWave(data, size, pcm);
    pcm = DecodedPcm{};
    DecodeOggVorbis(data, size, pcm);
    pcm = DecodedPcm{};
    DecodeMp3(data, size, pcm);
    return 0;
}
