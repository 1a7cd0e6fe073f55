// codec.cpp - libsndfile, vorbisfile and libmpg123 over file images in memory.
// The browser build has no libmpg123 (VADUVADOZ_NO_MP3): there an MP3 is
// found, and refused as a format the build cannot decode.
#include "engine/platform/codec/codec.h"

#ifndef VADUVADOZ_NO_MP3
#include <mpg123.h>
#endif
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Turns sound files held in memory into interleaved 16-bit samples. Each decoder first looks for
// its format's mark and returns false without it. WAV and Ogg data are pulled by their libraries
// through callbacks over a MemoryReader, while MP3 data is fed to the decoder in one block. The
// Ogg and MP3 decoders append to out.samples, so it has to come in empty, and after a false result
// out may hold part of a sound.
constexpr size_t kMaxSamples = size_t{1} << 28;   // 256 Mi samples: more is a lie

// A read cursor over a memory block, for libsndfile and vorbisfile.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    // Stays within 0..size; the reads rely on it when they subtract it from size.
    size_t position;
};

sf_count_t SfLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->size);
}
sf_count_t SfSeek(sf_count_t offset, int whence, void* user)
{
    auto* r = static_cast<MemoryReader*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target += static_cast<sf_count_t>(r->position);
    if (whence == SEEK_END) target += static_cast<sf_count_t>(r->size);
    // A target outside the data is refused and the position is kept: -50 from position 40 would be
    // -10, so -1 is returned.
    if (target < 0 || target > static_cast<sf_count_t>(r->size)) return -1;
    r->position = static_cast<size_t>(target);
    return target;
}
sf_count_t SfRead(void* buffer, sf_count_t count, void* user)
{
    auto* r = static_cast<MemoryReader*>(user);
    // A read near the end is shortened to what is left, and gives 0 at the end itself.
    const size_t n = std::min(static_cast<size_t>(count), r->size - r->position);
    std::memcpy(buffer, r->data + r->position, n);
    r->position += n;
    return static_cast<sf_count_t>(n);
}
sf_count_t SfWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t SfTell(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->position);
}

size_t OvRead(void* buffer, size_t size, size_t count, void* user)
{
    auto* r = static_cast<MemoryReader*>(user);
    if (size == 0) return 0;
    // Counts whole items only, as fread does: 10 bytes left with items of 4 give 2.
    const size_t n = std::min(count, (r->size - r->position) / size);
    std::memcpy(buffer, r->data + r->position, n * size);
    r->position += n * size;
    return n;
}
int OvSeek(void* user, ogg_int64_t offset, int whence)
{
    // Vorbisfile expects fseek's results, 0 or -1, where SfSeek returns the new position.
    return SfSeek(static_cast<sf_count_t>(offset), whence, user) < 0 ? -1 : 0;
}
long OvTell(void* user)
{
    return static_cast<long>(static_cast<MemoryReader*>(user)->position);
}

}  // namespace

bool DecodeOtherWave(const uint8_t* data, size_t size, DecodedPcm& out)
{
    // The length is tested first because the compares read the first 12 bytes.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    MemoryReader reader{data, size, 0};
    SF_VIRTUAL_IO io{SfLength, SfSeek, SfRead, SfWrite, SfTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) return false;
    // Checked before the resize, so a damaged header's frame count cannot ask for a huge
    // allocation. The product is made in 64 bits.
    const bool sane = info.channels >= 1 && info.channels <= 2 && info.samplerate > 0 && info.frames > 0 &&
                      static_cast<uint64_t>(info.frames) * info.channels <= kMaxSamples;
    if (sane) {
        out.sampleRate = info.samplerate;
        out.channels = info.channels;
        out.samples.resize(static_cast<size_t>(info.frames) * info.channels);
        const int coding = info.format & SF_FORMAT_SUBMASK;
        sf_count_t got = 0;
        if (coding == SF_FORMAT_FLOAT || coding == SF_FORMAT_DOUBLE) {
            // Read as shorts, floating-point samples (-1 to 1) would lose their level.
            std::vector<float> samples(out.samples.size());
            got = sf_readf_float(file, samples.data(), info.frames);
            for (size_t i = 0; i < samples.size(); ++i) {
                // 0.5 becomes 16384; 1.0 would be 32768, one more than a short can hold, so it is
                // clamped.
                out.samples[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f)));
            }
        } else {
            got = sf_readf_short(file, out.samples.data(), info.frames);
        }
        // Cuts the tail when fewer frames were read than the header promised: 900 stereo frames
        // leave 1800 samples. A negative count leaves none.
        out.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
    }
    sf_close(file);
    return sane && !out.samples.empty();
}

bool DecodeOggVorbis(const uint8_t* data, size_t size, DecodedPcm& out)
{
    if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return false;
    MemoryReader reader{data, size, 0};
    // No close callback: the memory belongs to the caller.
    const ov_callbacks callbacks{OvRead, OvSeek, nullptr, OvTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) return false;
    const vorbis_info* info = ov_info(&file, -1);
    bool ok = info && info->channels >= 1 && info->channels <= 2 && info->rate > 0;
    if (ok) {
        out.sampleRate = static_cast<int>(info->rate);
        out.channels = info->channels;
        char buffer[4096];
        int section = 0;
        for (;;) {
            // Asks for little-endian, 2-byte, signed samples; the result is a count of bytes,
            // hence the halving below.
            const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
            if (got == 0) break;
            // A positive count also lands here once the cap is passed, and then fails because it
            // is not OV_HOLE.
            if (got < 0 || out.samples.size() > kMaxSamples) {
                ok = got == OV_HOLE;   // a hole is skipped; anything else fails
                if (!ok) break;
                continue;
            }
            const auto* samples = reinterpret_cast<const int16_t*>(buffer);
            out.samples.insert(out.samples.end(), samples, samples + got / 2);
        }
    }
    ov_clear(&file);
    return ok && !out.samples.empty();
}

int64_t FindMp3FrameStart(const uint8_t* data, size_t size)
{
    size_t at = 0;
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
        // The tag's size has 7 bits in each byte: 0, 0, 2, 1 is 2 * 128 + 1 = 257, so the search
        // starts at 267, or at 277 when the flag announces a 10-byte footer.
        const size_t tag = (static_cast<size_t>(data[6] & 0x7F) << 21) | ((data[7] & 0x7F) << 14) |
                           ((data[8] & 0x7F) << 7) | (data[9] & 0x7F);
        at = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
    }
    // An MPEG audio frame header: 11 sync bits, a valid layer, bit rate and
    // sample rate, within 64 KiB after the tag (album art makes tags large).
    const size_t limit = at + 64 * 1024;
    // A tag that claims to reach past the data leaves nothing to search, and the result is -1.
    for (; at + 4 <= size && at < limit; ++at) {
        const uint8_t* h = data + at;
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) continue;
        // Reserved values are refused, which weeds out chance sync bits in other data. The bytes
        // FF FB 90 pass all four tests.
        if ((h[1] & 0x06) == 0 || (h[2] & 0xF0) == 0xF0 || (h[2] & 0x0C) == 0x0C || (h[1] & 0x18) == 0x08) continue;
        return static_cast<int64_t>(at);
    }
    return -1;
}

bool DecodeMp3(const uint8_t* data, size_t size, DecodedPcm& out)
{
    const int64_t start = FindMp3FrameStart(data, size);
    if (start < 0) return false;
    size_t end = size;
    // Cut off so that the trailing tag is not fed to the decoder as sound.
    if (end >= 128 && std::memcmp(data + end - 128, "TAG", 3) == 0) end -= 128;   // ID3v1
    if (static_cast<size_t>(start) >= end) return false;
#ifdef VADUVADOZ_NO_MP3
    (void)out;
    return false;
#else
    // The library is set up once, on the first call, and the outcome is kept for later calls.
    static const bool ready = mpg123_init() == MPG123_OK;
    if (!ready) return false;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle) return false;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // All output formats are cleared and only signed 16-bit ones allowed again, because the loop
    // below reads the buffer as int16_t.
    mpg123_format_none(handle);
    for (const long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
        mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    bool ok = mpg123_open_feed(handle) == MPG123_OK &&
              mpg123_feed(handle, data + start, end - static_cast<size_t>(start)) == MPG123_OK;
    unsigned char buffer[16384];
    while (ok) {
        size_t done = 0;
        const int result = mpg123_read(handle, buffer, sizeof buffer, &done);
        const auto* samples = reinterpret_cast<const int16_t*>(buffer);
        // Stored before the result is looked at, since the last samples can arrive together with
        // an end result.
        out.samples.insert(out.samples.end(), samples, samples + done / 2);
        // Reported ahead of the samples it describes; this is where out gets its rate and
        // channels.
        if (result == MPG123_NEW_FORMAT) {
            long rate;
            int channels, encoding;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            out.sampleRate = static_cast<int>(rate);
            out.channels = channels;
            continue;
        }
        // All the data was fed at the start, so a wish for more simply means the end.
        if (result == MPG123_NEED_MORE || result == MPG123_DONE) break;
        if (result != MPG123_OK || out.samples.size() > kMaxSamples) ok = false;
    }
    mpg123_delete(handle);
    return ok && out.sampleRate > 0 && (out.channels == 1 || out.channels == 2) && !out.samples.empty();
#endif
}
