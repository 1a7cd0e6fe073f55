// archive_writer.h - building archives: the LZ encoder that produces exactly
// the codes DecodeArchiveData reads, and the archive image of a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compresses data into the member form (9-byte header, escape byte = the
// least frequent byte, literals, escape pairs and matches of 4 to 8195 bytes
// at distances of 1 to 2^24).
std::vector<uint8_t> EncodeArchiveData(const uint8_t* data, size_t size);

struct ArchiveSourceFile {
    std::string path;            // "/"-separated, relative to the archive's root, as written
    bool isDirectory;
    std::vector<uint8_t> content;
    uint64_t creationTime;       // Windows FILETIME values
    uint64_t lastWriteTime;
};

struct ArchiveBuildOptions {
    const char* keyString = nullptr;   // null: the default key
    bool compress = true;
    uint16_t version = 2;              // 0 .. 3; versions 0 and 1 store every member
};

// The scrambled archive image of the files (directories are made for every
// path component; entries listed explicitly keep their times).
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveSourceFile>& files, const ArchiveBuildOptions& options);

// Reads a folder recursively (names as Shift_JIS, times from the file system).
bool ReadFolder(const std::string& folder, std::vector<ArchiveSourceFile>& files, std::string& error);
uint64_t UnixToFileTime(int64_t seconds);
int64_t FileTimeToUnix(uint64_t fileTime);
