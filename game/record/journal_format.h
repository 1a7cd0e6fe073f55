// journal_format.h - the journal file: what a run of the game took from
// outside, frame by frame, so that the run can be played again exactly.
//
// The rules are deterministic given the random seed, the record they start
// from, the keys of each frame and the outside readings the rules make (the
// millisecond clock, whether an effect is still playing) - and, in the
// simulator, the credit it tops up. A journal holds exactly that:
//
//   "VADUJRNL", u16 format version, u8 length + the program's version, then one
//   zlib stream holding:
//     the start: u32 seed, u32 record size, the record, u8 count + that many
//       i32 working values (JournalStart), u32 CRC-32 of the stream so far;
//     items, each a tag byte:
//       kRun    varint n          n frames with the same keys and no readings
//       kKeys   u16 mask          the rule keys down from this frame on
//       kCredit i32               the credit set at the frame's start
//       kRestart                  the machine started again at the frame's start
//                                 (the player's choice when the credit ran out)
//       kClock  zigzag varint     a clock reading, less the one before
//       kEffectIdle / kEffectBusy an effect-playing reading
//       kFrameEnd                 ends a frame that had items
//       kCheckpoint u32 frames, u32 CRC-32 of the stream since the last check
//       kEnd    u32 frames        the journal's end (then the zlib stream ends)
//
// Integers are little-endian. The writer flushes the zlib stream at every
// checkpoint (a second of play), so a journal cut off by a crash or a kill
// reads up to its last checkpoint; the reader hands out frames only once the
// checkpoint after them has matched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "game/rules/keys.h"

constexpr uint16_t kJournalFormatVersion = 1;

// Everything a replay starts from, besides the code.
struct JournalStart {
    uint32_t seed = 0;
    std::vector<uint8_t> record;        // the save record whole
    std::vector<int32_t> work;          // working values (kJournalWorkValueCount, journal.h)
};

enum class JournalReading : uint8_t { Clock, EffectIdle, EffectBusy };

struct JournalFrame {
    uint16_t keys = 0;
    bool setsCredit = false;
    int32_t credit = 0;
    std::vector<JournalReading> kinds;  // in the order the rules made them
    std::vector<int32_t> clocks;        // the clock readings among them, in order
    bool restarts = false;              // the machine starts again before the frame
};

class DeflateWriter;
class InflateReader;

class JournalWriter {
public:
    static constexpr int kFramesPerCheckpoint = 20;

    JournalWriter();
    ~JournalWriter();
    // Creates the file (a native path) and writes the header and the start;
    // false with a message when it cannot.
    bool Open(const NativePath& path, const std::string& programVersion, const JournalStart& start,
              std::string& error);
    // Or writes to `sink` (tests); the sink is given every flushed piece.
    bool OpenSink(std::function<void(const uint8_t*, size_t)> sink, const std::string& programVersion,
                  const JournalStart& start);
    bool IsOpen() const { return open_; }

    void BeginFrame(uint16_t keys);
    void SetCredit(int32_t credit);
    void SetRestart();                  // the next frame begins with a restart
    void Clock(int32_t reading);
    void Effect(bool playing);
    void EndFrame();
    // Writes the end (a frame begun and not ended is left out) and closes.
    bool Close();
    int64_t Frames() const { return frames_; }

private:
    void Item(const uint8_t* data, size_t size);
    void WriteRun();
    void Checkpoint();
    void Emit(const std::vector<uint8_t>& compressed);

    std::unique_ptr<DeflateWriter> deflate_;
    std::function<void(const uint8_t*, size_t)> sink_;
    std::FILE* file_ = nullptr;
    bool open_ = false;
    bool failed_ = false;
    int64_t frames_ = 0;
    int64_t run_ = 0;             // frames waiting to be written as one kRun
    uint16_t keys_ = 0;           // as of the last frame written
    int32_t lastClock_ = 0;       // the last clock reading written
    bool inFrame_ = false;
    uint16_t frameKeys_ = 0;
    int32_t frameClock_ = 0;
    std::vector<uint8_t> frameItems_;   // the items of the frame in progress
    bool creditPending_ = false;  // SetCredit before the frame begins
    int32_t pendingCredit_ = 0;
    bool restartPending_ = false; // SetRestart before the frame begins
    uint32_t crc_ = 0;            // of the stream since the last checkpoint
    int framesSinceCheckpoint_ = 0;
};

class JournalReader {
public:
    enum class Status { Reading, End, Truncated, Damaged };

    JournalReader();
    ~JournalReader();
    // Reads the header and the start; false with a message for a file that
    // is not a journal, is of another format version, or is damaged there.
    bool Open(const NativePath& path, std::string& error);
    bool OpenBytes(std::vector<uint8_t> bytes, std::string& error);
    const std::string& ProgramVersion() const { return programVersion_; }
    const JournalStart& Start() const { return start_; }

    // The next whole frame; false at the end, with GetStatus() telling why.
    bool Next(JournalFrame& frame);
    Status GetStatus() const { return status_; }
    int64_t FramesRead() const { return framesRead_; }
    // A line about how the journal ended when that was not its proper end.
    std::string EndMessage() const;

private:
    bool OpenCommon(std::string& error);
    bool TakeRaw(uint8_t* out, size_t size);
    bool StartFailed(std::string& error);
    bool InputFailed();
    bool Fill(size_t need);
    bool TakeBytes(uint8_t* out, size_t size);
    bool TakeVarint(uint64_t& value);
    struct Pending;
    // What a piece (the items up to a checkpoint) has parsed so far.
    struct Piece;
    enum class Step { More, Checked, Stop };
    bool ReadCheckedPiece();
    Step ReadItem(uint8_t tag, Piece& piece, uint32_t crcBefore);
    Step ReadCheckpoint(Piece& piece, uint32_t crcBefore);
    bool ReadEnd(const Piece& piece);
    bool Fail(Status status, const std::string& why);   // always false

    std::unique_ptr<InflateReader> inflate_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> bytes_;     // OpenBytes: the compressed input
    size_t bytesTaken_ = 0;
    std::vector<uint8_t> plain_;     // decompressed and not yet parsed
    size_t plainAt_ = 0;
    uint32_t crc_ = 0;
    size_t pieceBytes_ = 0;          // parsed since the last checkpoint

    std::string programVersion_;
    JournalStart start_;
    Status status_ = Status::Reading;
    std::string why_;
    int64_t framesRead_ = 0;         // handed out
    int64_t framesChecked_ = 0;      // confirmed by checkpoints
    // Frames parsed and confirmed by a checkpoint, waiting to be handed out:
    // runs are kept as counts, not copies.
    struct Pending {
        JournalFrame frame;
        int64_t count = 1;
    };
    struct Piece {
        std::vector<Pending> staged;
        int64_t stagedFrames = 0;
        JournalFrame frame;
        bool inFrame = false;
        uint16_t keys = 0;
        int32_t clock = 0;
    };
    std::vector<Pending> ready_;
    size_t readyAt_ = 0;
    uint16_t keys_ = 0;
    int32_t lastClock_ = 0;
};
