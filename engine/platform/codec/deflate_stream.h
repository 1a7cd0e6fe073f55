// deflate_stream.h - a zlib stream made and read a piece at a time, for files
// written as a program runs (a journal): what was flushed can be read back
// even when the writer never finished, and the reader takes its input in
// pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);   // crc 0 to start

class DeflateWriter {
public:
    DeflateWriter();
    ~DeflateWriter();
    DeflateWriter(const DeflateWriter&) = delete;
    DeflateWriter& operator=(const DeflateWriter&) = delete;

    // Compresses `size` bytes; what is ready is appended to `out`.
    bool Write(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
    // Ends on a byte boundary: everything written so far can be read from `out`.
    bool Flush(std::vector<uint8_t>& out);
    // Ends the stream (with its checksum); no writes after this.
    bool Finish(std::vector<uint8_t>& out);

private:
    struct State;
    bool Run(const uint8_t* data, size_t size, int flush, std::vector<uint8_t>& out);
    std::unique_ptr<State> state_;
};

class InflateReader {
public:
    enum class Status { Reading, End, Damaged };
    InflateReader();
    ~InflateReader();
    InflateReader(const InflateReader&) = delete;
    InflateReader& operator=(const InflateReader&) = delete;

    // Gives the reader more compressed input (copied).
    void Feed(const uint8_t* data, size_t size);
    // Fills up to `size` bytes; returns the count made. 0 with Reading means it
    // needs more input; End: the stream ended and its checksum matched;
    // Damaged: the data is not a zlib stream or fails its checks.
    size_t Read(uint8_t* out, size_t size);
    Status GetStatus() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
