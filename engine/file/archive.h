// archive.h - the archive-aware file functions.
//
// A folder F on any path may instead be an archive file F + "." + extension:
// opening "image\\b1.png" looks for an archive named after each folder prefix
// of the full path and reads the member from the first that exists. A file
// missing from an existing archive is not looked for on disk. Archives stay
// open (and the last one found is tried first) until 512 are open or the
// engine shuts down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/archive_format.h"
#include "engine/file/stream.h"

constexpr int kMaxOpenArchiveFiles = 512;
constexpr int kMaxOpenArchives = 512;

const StreamFunctionTable& ArchiveFileFunctions();
int SetArchiveExtension(const char* extension);   // 0; null, empty or 64+ characters: "DXA"
void SetArchiveKeyString(const char* key);         // null: the default key (as the game uses)
void CloseUnusedArchives();                        // every archive no file holds
void ShutdownArchives();                           // at engine shutdown

// Member listing of an archive file (for the packer's list command and tests).
struct ArchiveListing {
    std::string path;        // "/"-separated, letters as written
    bool isDirectory;
    uint32_t dataSize;
    uint32_t compressedSize;
    uint64_t lastWriteTime;
    uint32_t attributes;
};
// Reads a whole archive image (already in memory, scrambled) and lists it; false when it is damaged.
bool ListArchiveImage(const uint8_t* image, size_t size, const char* keyString, std::vector<ArchiveListing>& out);
// Extracts one member of a listed image; false when damaged.
bool ReadArchiveImageMember(const uint8_t* image, size_t size, const char* keyString, const std::string& path,
                            std::vector<uint8_t>& content);
