// deflate_stream.cpp - DeflateWriter and InflateReader (engine/platform/codec/deflate_stream.h)
// over zlib.
#include "engine/platform/codec/deflate_stream.h"

#include <zlib.h>

#include <cstring>

// Compresses and expands zlib streams piece by piece, and carries a CRC-32 on over further data.
// The writer's Write, Flush and Finish all go through Run, which appends to the caller's vector;
// after Finish they return false. The reader takes input by Feed and gives output by Read, keeping
// what is not yet used between calls. Large blocks are handled at most 1 GiB at a time because
// zlib counts in uInt.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const uInt piece = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        crc = static_cast<uint32_t>(crc32(crc, data, piece));
        data += piece;
        size -= piece;
    }
    return crc;
}

// ---- Writer ---------------------------------------------------------------

struct DeflateWriter::State {
    z_stream z{};
    bool ready = false;
    bool finished = false;
};

DeflateWriter::DeflateWriter() : state_(std::make_unique<State>())
{
    state_->ready = deflateInit(&state_->z, Z_BEST_COMPRESSION) == Z_OK;
}

DeflateWriter::~DeflateWriter()
{
    // Only a stream that was set up may be ended.
    if (state_->ready) deflateEnd(&state_->z);
}

bool DeflateWriter::Run(const uint8_t* data, size_t size, int flush, std::vector<uint8_t>& out)
{
    if (!state_->ready || state_->finished) return false;
    z_stream& z = state_->z;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    uint8_t buffer[16384];
    for (;;) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        const int result = deflate(&z, flush);
        // Z_BUF_ERROR is no failure here: if the output exactly filled the buffer, the extra round
        // finds nothing to do and ends at the test below.
        if (result == Z_STREAM_ERROR) return false;
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (result == Z_STREAM_END) {
            state_->finished = true;
            return true;
        }
        // Done when the input is taken and the output did not fill the buffer.
        if (z.avail_in == 0 && z.avail_out != 0) return true;
    }
}

bool DeflateWriter::Write(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    while (size > (1u << 30)) {
        if (!Run(data, 1u << 30, Z_NO_FLUSH, out)) return false;
        data += 1u << 30;
        size -= 1u << 30;
    }
    return Run(data, size, Z_NO_FLUSH, out);
}

bool DeflateWriter::Flush(std::vector<uint8_t>& out)
{
    // Pushes out all that was written so far, so a reader can expand it, and leaves the stream
    // open.
    return Run(nullptr, 0, Z_SYNC_FLUSH, out);
}

bool DeflateWriter::Finish(std::vector<uint8_t>& out)
{
    return Run(nullptr, 0, Z_FINISH, out);
}

// ---- Reader ---------------------------------------------------------------

struct InflateReader::State {
    z_stream z{};
    bool ready = false;
    Status status = Status::Reading;
    std::vector<uint8_t> input;   // fed and not yet taken
    size_t taken = 0;
};

InflateReader::InflateReader() : state_(std::make_unique<State>())
{
    state_->ready = inflateInit(&state_->z) == Z_OK;
    // A failed setup shows up as Damaged, which makes Read return 0 without touching the stream.
    if (!state_->ready) state_->status = Status::Damaged;
}

InflateReader::~InflateReader()
{
    if (state_->ready) inflateEnd(&state_->z);
}

void InflateReader::Feed(const uint8_t* data, size_t size)
{
    State& s = *state_;
    // Drops the bytes already used, so the store does not grow with the whole stream.
    s.input.erase(s.input.begin(), s.input.begin() + static_cast<std::ptrdiff_t>(s.taken));
    s.taken = 0;
    s.input.insert(s.input.end(), data, data + size);
}

size_t InflateReader::Read(uint8_t* out, size_t size)
{
    State& s = *state_;
    if (s.status != Status::Reading || size == 0) return 0;
    z_stream& z = s.z;
    const size_t available = s.input.size() - s.taken;
    // Set anew on each call, as Feed may have moved the vector's memory.
    z.next_in = s.input.data() + s.taken;
    z.avail_in = static_cast<uInt>(available > (1u << 30) ? (1u << 30) : available);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size > (1u << 30) ? (1u << 30) : size);
    const uInt before = z.avail_in;
    const int result = inflate(&z, Z_NO_FLUSH);
    // With 100 bytes offered and 40 left over, taken moves on by 60.
    s.taken += before - z.avail_in;
    const size_t made = (size > (1u << 30) ? (1u << 30) : size) - z.avail_out;
    if (result == Z_STREAM_END) s.status = Status::End;
    else if (result != Z_OK && result != Z_BUF_ERROR) s.status = Status::Damaged;
    // Bytes made before the end or an error still count, so the caller should use them before
    // looking at the status.
    return made;
}

InflateReader::Status InflateReader::GetStatus() const
{
    return state_->status;
}
