// archive_format.h - the archive file format, shared by the reader and the
// packer (tools/pack): header and table records, the scrambling key, the
// name form used for matching, and the LZ decoder.
//
// An archive is one file, scrambled byte-wise with a 12-byte key (byte at
// file offset o XOR key[o mod 12]). Unscrambled it holds a 24-byte header,
// the member data, and a tables block: the name table at its start, then a
// file table (entries of 40 or, from version 2, 44 bytes) and a directory
// table (16-byte records, the root first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kArchiveHeaderSize = 24;
constexpr size_t kArchiveDirectorySize = 16;
constexpr uint32_t kArchiveStored = 0xFFFFFFFFu;   // compressed size of a stored member
constexpr uint32_t kArchiveNoParent = 0xFFFFFFFFu;
constexpr uint32_t kArchiveDirectoryAttribute = 0x10;
constexpr size_t kArchiveKeySize = 12;

// The default key: twelve filler bytes through a per-position transformation.
// A key string of up to twelve bytes takes the filler's place (padded with it).
constexpr uint8_t kArchiveKeyFiller = 0xAA;
// The second key tried when the first does not reveal the magic: twelve equal bytes.
constexpr uint8_t kArchiveSecondKeyByte = 0x00;

struct ArchiveHeader {
    uint16_t version;
    uint32_t tablesSize;
    uint32_t dataAddress;
    uint32_t tablesAddress;
    uint32_t fileTableOffset;
    uint32_t directoryTableOffset;
};

struct ArchiveFileEntry {
    uint32_t nameOffset;
    uint32_t attributes;
    uint64_t creationTime, lastAccessTime, lastWriteTime;   // Windows FILETIME values
    uint32_t dataOffset;       // file: from dataAddress; directory: its record in the directory table
    uint32_t dataSize;
    uint32_t compressedSize;   // kArchiveStored when stored (and always for versions 0 and 1)
};

struct ArchiveDirectoryRecord {
    uint32_t entryOffset;
    uint32_t parentOffset;
    uint32_t entryCount;
    uint32_t firstEntryOffset;
};

size_t ArchiveFileEntrySize(uint16_t version);   // 40 or 44

void MakeArchiveKey(const char* keyString, uint8_t key[kArchiveKeySize]);   // null: the default key
void MakeSecondArchiveKey(uint8_t key[kArchiveKeySize]);
// XORs the bytes that lie at file offset `offset` onwards with the key; its own inverse.
void ScrambleArchiveBytes(void* data, size_t size, uint64_t offset, const uint8_t key[kArchiveKeySize]);

// The matching form of one path component: up to the first separator, a-z
// upper-cased, Shift_JIS two-byte characters unchanged, zero-padded to
// (length + 4) / 4 words. Returns the bytes consumed from the path.
struct SearchName {
    uint16_t wordCount;
    uint16_t parity;
    std::string upper;   // wordCount * 4 bytes
};
size_t MakeSearchName(const char* path, SearchName& name);

// Little-endian field access within a block.
inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
bool ParseArchiveHeader(const uint8_t* bytes, ArchiveHeader& header);   // false unless "DX" and version <= 3

// Decodes compressed member data (9-byte header: decoded size, compressed
// size, escape byte; then codes). With output null, only checks the header and
// returns the decoded size. Returns the decoded size, or -1 when the data is
// damaged: a size that lies, a match reaching before the output's start or
// past its end, codes running past the input, a distance field of type 3.
int64_t DecodeArchiveData(const void* compressed, size_t available, void* output, size_t capacity);
