// archive_format.cpp - key, scrambling, search names and the LZ decoder.
#include "engine/file/archive_format.h"

#include <cstring>

namespace {

// Holds the parts of the archive format that need no open file: making the keys, XORing bytes with
// them, bringing a path component into its matching form, reading the header and expanding
// compressed members. Scrambled bytes must pass through ScrambleArchiveBytes with the right key
// before ParseArchiveHeader or DecodeArchiveData can make sense of them. No state is kept between
// calls.
bool IsShiftJisLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The fixed per-position transformation of the key bytes.
uint8_t TransformKeyByte(uint8_t b, size_t position)
{
    // Each case maps the 256 byte values one to one, so no two key characters merge. 'A' (0x41)
    // becomes 0xBE, 0x14, 0x0A or 0x1B at positions 0 to 3.
    switch (position % 4) {
    case 0: return static_cast<uint8_t>(~b);
    case 1: return static_cast<uint8_t>((b >> 4) | (b << 4));
    case 2: return static_cast<uint8_t>((b << 3) | (b >> 5));
    default: return static_cast<uint8_t>(b ^ 0x5A);
    }
}

}  // namespace

size_t ArchiveFileEntrySize(uint16_t version)
{
    // The fields of ArchiveFileEntry add up to 44 bytes with compressedSize and to 40 without it.
    return version >= 2 ? 44 : 40;
}

void MakeArchiveKey(const char* keyString, uint8_t key[kArchiveKeySize])
{
    // At most twelve characters are looked at, so a longer string needs no terminator within them
    // and its rest has no effect.
    const size_t length = keyString ? strnlen(keyString, kArchiveKeySize) : 0;
    for (size_t i = 0; i < kArchiveKeySize; ++i) {
        const uint8_t source = i < length ? static_cast<uint8_t>(keyString[i]) : kArchiveKeyFiller;
        key[i] = TransformKeyByte(source, i);
    }
}

void MakeSecondArchiveKey(uint8_t key[kArchiveKeySize])
{
    std::memset(key, kArchiveSecondKeyByte, kArchiveKeySize);
}

void ScrambleArchiveBytes(void* data, size_t size, uint64_t offset, const uint8_t key[kArchiveKeySize])
{
    auto* bytes = static_cast<uint8_t*>(data);
    // The key's phase comes from the file offset, so a block can be unscrambled alone: offset 30
    // starts at key[6].
    size_t k = static_cast<size_t>(offset % kArchiveKeySize);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] ^= key[k];
        if (++k == kArchiveKeySize) k = 0;
    }
}

size_t MakeSearchName(const char* path, SearchName& name)
{
    name.upper.clear();
    size_t i = 0;
    uint32_t parity = 0;
    while (path[i] && path[i] != '\\' && path[i] != '/') {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // The second byte may equal '\\' or a lower-case letter, so the pair is copied whole,
        // neither ending the component nor being upper-cased.
        if (IsShiftJisLead(c) && path[i + 1]) {
            name.upper.push_back(static_cast<char>(c));
            name.upper.push_back(path[i + 1]);
            parity += c + static_cast<unsigned char>(path[i + 1]);
            i += 2;
            continue;
        }
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        name.upper.push_back(static_cast<char>(c));
        parity += c;
        ++i;
    }
    // Adding 4 leaves at least one zero byte: "B1.PNG" (6) takes 2 words, and a name of 8 takes 3.
    name.wordCount = static_cast<uint16_t>((name.upper.size() + 4) / 4);
    name.parity = static_cast<uint16_t>(parity);
    name.upper.resize(static_cast<size_t>(name.wordCount) * 4, '\0');
    return i;
}

bool ParseArchiveHeader(const uint8_t* bytes, ArchiveHeader& header)
{
    // Needs kArchiveHeaderSize readable bytes. A wrong magic leaves header untouched; a version
    // above 3 returns false with the fields already filled.
    if (bytes[0] != 'D' || bytes[1] != 'X') return false;
    header.version = ReadU16(bytes + 2);
    header.tablesSize = ReadU32(bytes + 4);
    header.dataAddress = ReadU32(bytes + 8);
    header.tablesAddress = ReadU32(bytes + 12);
    header.fileTableOffset = ReadU32(bytes + 16);
    header.directoryTableOffset = ReadU32(bytes + 20);
    return header.version <= 3;
}

int64_t DecodeArchiveData(const void* compressed, size_t available, void* output, size_t capacity)
{
    const auto* in = static_cast<const uint8_t*>(compressed);
    if (!in || available < 9) return -1;
    const uint32_t decodedSize = ReadU32(in);
    const uint32_t compressedSize = ReadU32(in + 4);
    // The stored compressed size counts the 9 header bytes too.
    if (compressedSize < 9 || compressedSize > available) return -1;
    if (!output) return decodedSize;
    if (decodedSize > capacity) return -1;
    const uint8_t escape = in[8];
    auto* out = static_cast<uint8_t*>(output);
    size_t src = 9, dst = 0;
    while (src < compressedSize) {
        if (in[src] != escape) {
            // A run of literals: everything up to the next escape byte.
            const void* next = std::memchr(in + src, escape, compressedSize - src);
            const size_t run = next ? static_cast<size_t>(static_cast<const uint8_t*>(next) - (in + src)) : compressedSize - src;
            if (run > decodedSize - dst) return -1;
            std::memcpy(out + dst, in + src, run);
            src += run;
            dst += run;
            continue;
        }
        ++src;
        if (src >= compressedSize) return -1;
        const uint8_t c = in[src++];
        if (c == escape) {
            if (dst >= decodedSize) return -1;
            out[dst++] = escape;
            continue;
        }
        // A code equal to the escape byte would read as a literal, so codes from that value up are
        // stored one higher; this closes the gap.
        const uint32_t v = c > escape ? c - 1u : c;
        // Bits 3-7 are the low length bits, bit 2 announces a byte with more, and bits 0-1 give
        // the distance bytes less one. With v = 0x0D and a next byte of 2, length is 1 + 64 + 4 =
        // 69 and the distance has 2 bytes.
        uint32_t length = v >> 3;
        if (v & 4) {
            if (src >= compressedSize) return -1;
            length += static_cast<uint32_t>(in[src++]) << 5;
        }
        length += 4;
        const uint32_t fieldSize = (v & 3) + 1;
        if (fieldSize == 4 || src + fieldSize > compressedSize) return -1;
        uint32_t distance = 0;
        for (uint32_t k = 0; k < fieldSize; ++k) distance |= static_cast<uint32_t>(in[src++]) << (8 * k);
        distance += 1;
        if (distance > dst || length > decodedSize - dst) return -1;
        const uint8_t* from = out + dst - distance;
        if (distance >= length) {
            std::memcpy(out + dst, from, length);
        } else {
            for (uint32_t k = 0; k < length; ++k) out[dst + k] = from[k];   // overlapping copies repeat bytes
        }
        dst += length;
    }
    return dst == decodedSize ? static_cast<int64_t>(decodedSize) : -1;
}
