// archive_bench - the archive codec against zlib on the same 10 MB: half
// text (this project's own sources, repeated with changes), half picture
// pixels (gradients with noise, as decoded pictures are). Reports the
// packer's ratio and speed and the decoder's speed beside zlib's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "engine/file/archive_format.h"
#include "tools/pack/archive_writer.h"

namespace {

// Times the archive encoder and decoder and zlib's compress and uncompress over one shared
// in-memory buffer. MakeData builds that buffer, Data keeps it, and the four benchmarks read it
// from there. The two compressors report packed size over original size as "ratio", so smaller is
// better. The two decompressors pack their input before the timed loop, so that only unpacking is
// measured.
constexpr size_t kHalf = 5 << 20;

std::vector<uint8_t> MakeData()
{
    std::vector<uint8_t> data;
    data.reserve(2 * kHalf);
    std::vector<uint8_t> sources;
    for (const char* folder : {SOURCE_ROOT "/engine", SOURCE_ROOT "/game", SOURCE_ROOT "/tests"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            sources.insert(sources.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (size_t round = 0; data.size() < kHalf; ++round) {
        for (size_t i = 0; i < sources.size() && data.size() < kHalf; ++i) {
            // Flips one bit in every 997th byte, at an offset that moves with the round, so the
            // repeats are not exact copies. Round 2 changes bytes 2, 999, 1996 and so on.
            data.push_back(static_cast<uint8_t>(sources[i] ^ ((i % 997 == round % 997) ? 0x20 : 0)));
        }
    }
    // The fixed seed gives the same noise on every run.
    std::mt19937 noise(7);
    for (int y = 0; data.size() < 2 * kHalf; ++y) {
        // The size is checked once per four-byte pixel. That cannot overshoot, because kHalf is a
        // multiple of 4: 1,310,720 pixels, or exactly 1280 rows.
        for (int x = 0; x < 1024 && data.size() < 2 * kHalf; ++x) {
            const int n = static_cast<int>(noise() % 9) - 4;
            // n runs from -4 to 4 and the mask wraps the sum into a byte: x = 0 with n = -4 stores
            // 252.
            data.push_back(static_cast<uint8_t>((x / 4 + n) & 0xFF));         // blue
            data.push_back(static_cast<uint8_t>((y / 3 + n) & 0xFF));         // green
            data.push_back(static_cast<uint8_t>(((x + y) / 8) & 0xFF));       // red
            data.push_back(0xFF);                                             // alpha
        }
    }
    return data;
}

const std::vector<uint8_t>& Data()
{
    static const std::vector<uint8_t> data = MakeData();
    return data;
}

void BM_ArchiveEncode(benchmark::State& state)
{
    size_t packed = 0;
    for (auto _ : state) packed = EncodeArchiveData(Data().data(), Data().size()).size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
    state.counters["ratio"] = static_cast<double>(packed) / Data().size();
}
BENCHMARK(BM_ArchiveEncode)->Unit(benchmark::kMillisecond);

void BM_ArchiveDecode(benchmark::State& state)
{
    const std::vector<uint8_t> packed = EncodeArchiveData(Data().data(), Data().size());
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        if (DecodeArchiveData(packed.data(), packed.size(), out.data(), out.size()) != static_cast<int64_t>(out.size())) {
            state.SkipWithError("decode failed");
        }
    }
    // Compared after the loop, so the check costs no measured time; it sees the output of the last
    // pass.
    if (out != Data()) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(BM_ArchiveDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress(benchmark::State& state)
{
    std::vector<uint8_t> out(compressBound(Data().size()));
    uLongf size = 0;
    for (auto _ : state) {
        // compress2 reads size as the room available and overwrites it with the packed length, so
        // it must be set again before each call.
        size = out.size();
        compress2(out.data(), &size, Data().data(), Data().size(), Z_DEFAULT_COMPRESSION);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
    state.counters["ratio"] = static_cast<double>(size) / Data().size();
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state)
{
    std::vector<uint8_t> packed(compressBound(Data().size()));
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, Data().data(), Data().size(), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        // Reset on each pass for the same reason: uncompress takes the capacity in and gives the
        // length back.
        uLongf size = out.size();
        if (uncompress(out.data(), &size, packed.data(), packedSize) != Z_OK) state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
