// journal_format.cpp - JournalWriter and JournalReader (the layout is in the header).
#include "game/record/journal_format.h"

#include <algorithm>
#include <cstring>

#include "engine/file/deflate.h"
#include "engine/file/folders.h"

namespace {

// Writes and reads a journal as a short raw header followed by one compressed stream of tagged
// items. JournalWriter gathers a frame's items and writes them at EndFrame, folding frames without
// items into runs; Checkpoint regularly adds the frame count and a checksum and flushes.
// JournalReader parses the stream piece by piece and lets Next hand out a piece's frames only
// after its checkpoint has matched, so a replay stops at the last checked frame. Both sides carry
// the keys and the last clock value from piece to piece, because the items hold changes and not
// full values.
constexpr char kMagic[8] = {'V', 'A', 'D', 'U', 'J', 'R', 'N', 'L'};

enum Tag : uint8_t {
    kRun = 1,
    kKeys = 2,
    kCredit = 3,
    kClock = 4,
    kEffectIdle = 5,
    kEffectBusy = 6,
    kFrameEnd = 7,
    kCheckpoint = 8,
    kEnd = 9,
    kRestart = 10,
};

constexpr size_t kMaxRecordSize = 1 << 20;
constexpr size_t kMaxWorkValues = 64;
constexpr size_t kMaxReadingsPerFrame = 256;
constexpr size_t kMaxPieceBytes = 256 * 1024;   // between two checkpoints
// One bit for each journal key, from bit 0 up: a count of 5 would give 0x1F. ReadItem refuses keys
// with a bit outside it.
constexpr uint16_t kKeyMaskBits = (1u << kJournalKeyCount) - 1;

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Seven bits a byte, lowest first, the top bit set on all but the last byte: 300 becomes AC 02,
// and 0 still takes one byte.
void PutVarint(std::vector<uint8_t>& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Folds the sign into the low bit so that small differences of either sign make short varints: 0,
// -1, 1, -2 become 0, 1, 2, 3. Unfolded, -1 would take ten bytes.
uint64_t ZigZag(int64_t v)
{
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

// The low bit chooses whether the rest is inverted: 3 gives 1 ^ -1 = -2, and 4 gives 2 ^ 0 = 2.
int64_t UnZigZag(uint64_t v)
{
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

}  // namespace

// ---- Writer ---------------------------------------------------------------

JournalWriter::JournalWriter() = default;

// A journal dropped without Close still gets its last checkpoint and end mark, but its owner does
// not learn whether they were written.
JournalWriter::~JournalWriter()
{
    if (open_) Close();
}

bool JournalWriter::Open(const NativePath& path, const std::string& programVersion, const JournalStart& start,
                         std::string& error)
{
    file_ = OpenNativeFile(path, "wb");
    if (!file_) {
        error = "cannot create the journal " + path.Utf8();
        return false;
    }
    if (!OpenSink(nullptr, programVersion, start) || failed_) {
        error = "cannot write the journal " + path.Utf8();
        // OpenSink sets open_ before it writes, so Close runs in full here and releases file_.
        Close();
        return false;
    }
    return true;
}

bool JournalWriter::OpenSink(std::function<void(const uint8_t*, size_t)> sink, const std::string& programVersion,
                             const JournalStart& start)
{
    sink_ = std::move(sink);
    deflate_ = std::make_unique<DeflateWriter>();
    open_ = true;
    std::vector<uint8_t> header(kMagic, kMagic + sizeof kMagic);
    PutU16(header, kJournalFormatVersion);
    // The length is stored in one byte, so a version text of 300 characters would be cut to 255.
    const size_t length = programVersion.size() > 255 ? 255 : programVersion.size();
    header.push_back(static_cast<uint8_t>(length));
    header.insert(header.end(), programVersion.begin(), programVersion.begin() + static_cast<std::ptrdiff_t>(length));
    Emit(header);

    std::vector<uint8_t> first;
    PutU32(first, start.seed);
    PutU32(first, static_cast<uint32_t>(start.record.size()));
    first.insert(first.end(), start.record.begin(), start.record.end());
    first.push_back(static_cast<uint8_t>(start.work.size()));
    for (const int32_t value : start.work) PutU32(first, static_cast<uint32_t>(value));
    // The checksum is computed over the bytes gathered so far and only then appended, so it does
    // not cover itself.
    PutU32(first, Crc32(0, first.data(), first.size()));
    std::vector<uint8_t> compressed;
    if (!deflate_->Write(first.data(), first.size(), compressed) || !deflate_->Flush(compressed)) failed_ = true;
    Emit(compressed);
    // Pushed out at once, so that a run broken off before its first checkpoint still leaves a
    // readable start.
    if (file_ && std::fflush(file_) != 0) failed_ = true;
    // The start has its own checksum; the first piece begins again at 0, as it does in OpenCommon.
    crc_ = 0;
    return !failed_;
}

// A sink, when given, takes the bytes instead of the file. A short write is not returned but
// remembered in failed_, which stays set and comes out through Close.
void JournalWriter::Emit(const std::vector<uint8_t>& compressed)
{
    if (compressed.empty()) return;
    if (sink_) sink_(compressed.data(), compressed.size());
    else if (file_ && std::fwrite(compressed.data(), 1, compressed.size(), file_) != compressed.size()) failed_ = true;
}

// The checksum runs over the plain bytes, before compression, because the reader can only check
// what it has decompressed.
void JournalWriter::Item(const uint8_t* data, size_t size)
{
    crc_ = Crc32(crc_, data, size);
    std::vector<uint8_t> compressed;
    if (!deflate_->Write(data, size, compressed)) failed_ = true;
    Emit(compressed);
}

// Writes the waiting frames without items as one count: 500 of them take the tag and the two bytes
// F4 03. Zero writes nothing, and the reader refuses a run of 0.
void JournalWriter::WriteRun()
{
    if (run_ == 0) return;
    std::vector<uint8_t> item{kRun};
    PutVarint(item, static_cast<uint64_t>(run_));
    Item(item.data(), item.size());
    run_ = 0;
}

void JournalWriter::BeginFrame(uint16_t keys)
{
    inFrame_ = true;
    frameItems_.clear();
    // Keys are written only when they change, and before any other item: the reader copies them
    // into the frame as it opens it and refuses them later.
    if (keys != keys_) {
        frameItems_.push_back(kKeys);
        PutU16(frameItems_, keys);
    }
    // Held apart from keys_ and lastClock_, which move on in EndFrame; a frame begun but never
    // ended so leaves the base for the next differences as it was.
    frameKeys_ = keys;
    frameClock_ = lastClock_;
    if (restartPending_) {
        frameItems_.push_back(kRestart);
        restartPending_ = false;
    }
    if (creditPending_) {
        frameItems_.push_back(kCredit);
        PutU32(frameItems_, static_cast<uint32_t>(pendingCredit_));
        creditPending_ = false;
    }
}

void JournalWriter::SetCredit(int32_t credit)
{
    creditPending_ = true;
    pendingCredit_ = credit;
}

void JournalWriter::SetRestart()
{
    restartPending_ = true;
}

void JournalWriter::Clock(int32_t reading)
{
    if (!inFrame_) return;
    frameItems_.push_back(kClock);
    // Each reading is stored as the difference from the one before, across frames too: 1016 after
    // 1000 is 16, folded to 32, one byte.
    PutVarint(frameItems_, ZigZag(static_cast<int64_t>(reading) - frameClock_));
    frameClock_ = reading;
}

void JournalWriter::Effect(bool playing)
{
    if (!inFrame_) return;
    frameItems_.push_back(playing ? kEffectBusy : kEffectIdle);
}

void JournalWriter::EndFrame()
{
    if (!inFrame_ || !open_) return;
    inFrame_ = false;
    // No items means the same keys as before and no reading, credit or restart, so the frame only
    // lengthens the run.
    if (frameItems_.empty()) {
        ++run_;
    } else {
        // The run holds earlier frames and must go out before this one, or the replay would play
        // them in the wrong order.
        WriteRun();
        frameItems_.push_back(kFrameEnd);
        Item(frameItems_.data(), frameItems_.size());
        keys_ = frameKeys_;
        lastClock_ = frameClock_;
    }
    ++frames_;
    if (++framesSinceCheckpoint_ >= kFramesPerCheckpoint) Checkpoint();
}

void JournalWriter::Checkpoint()
{
    // The waiting run belongs to the frames counted below, so it has to be in the stream and in
    // crc_ before either is stored.
    WriteRun();
    std::vector<uint8_t> item{kCheckpoint};
    PutU32(item, static_cast<uint32_t>(frames_));
    PutU32(item, crc_);
    std::vector<uint8_t> compressed;
    // Written past Item, so the checkpoint's own bytes stay out of crc_. The flush lets a reader
    // decompress up to this point even when the file breaks off right after it.
    if (!deflate_->Write(item.data(), item.size(), compressed) || !deflate_->Flush(compressed)) failed_ = true;
    Emit(compressed);
    if (file_ && std::fflush(file_) != 0) failed_ = true;
    crc_ = 0;
    framesSinceCheckpoint_ = 0;
}

bool JournalWriter::Close()
{
    if (!open_) return false;
    inFrame_ = false;   // a frame begun and not played is not part of the journal
    // Needed however short the last piece is: the reader gives out checked frames only, and
    // refuses an end mark while frames are still unchecked.
    Checkpoint();
    std::vector<uint8_t> item{kEnd};
    PutU32(item, static_cast<uint32_t>(frames_));
    std::vector<uint8_t> compressed;
    if (!deflate_->Write(item.data(), item.size(), compressed) || !deflate_->Finish(compressed)) failed_ = true;
    Emit(compressed);
    if (file_ && !FlushFileToDisk(file_)) failed_ = true;   // a finished journal outlasts a power cut
    if (file_ && std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    open_ = false;
    // Tells of any write that failed since the journal was opened, not just of the closing ones.
    return !failed_;
}

// ---- Reader ---------------------------------------------------------------

JournalReader::JournalReader() = default;

JournalReader::~JournalReader()
{
    if (file_) std::fclose(file_);
}

bool JournalReader::Open(const NativePath& path, std::string& error)
{
    file_ = OpenNativeFile(path, "rb");
    if (!file_) {
        error = "cannot open the journal " + path.Utf8();
        return false;
    }
    return OpenCommon(error);
}

bool JournalReader::OpenBytes(std::vector<uint8_t> bytes, std::string& error)
{
    bytes_ = std::move(bytes);
    return OpenCommon(error);
}

// Raw bytes before the zlib stream.
bool JournalReader::TakeRaw(uint8_t* out, size_t size)
{
    if (file_) return std::fread(out, 1, size, file_) == size;
    // bytesTaken_ never passes the size of bytes_, so the subtraction cannot wrap.
    if (bytes_.size() - bytesTaken_ < size) return false;
    if (size > 0) std::memcpy(out, bytes_.data() + bytesTaken_, size);
    bytesTaken_ += size;
    return true;
}

bool JournalReader::OpenCommon(std::string& error)
{
    // Eight bytes of magic, two of format number, low byte first, and one with the length of the
    // version text.
    uint8_t head[11];
    if (!TakeRaw(head, sizeof head) || std::memcmp(head, kMagic, sizeof kMagic) != 0) {
        error = "not a journal of this game";
        return false;
    }
    const uint16_t format = static_cast<uint16_t>(head[8] | head[9] << 8);
    if (format != kJournalFormatVersion) {
        error = "a journal of format " + std::to_string(format) + "; this program reads format " +
                std::to_string(kJournalFormatVersion);
        return false;
    }
    programVersion_.assign(head[10], '\0');
    if (!TakeRaw(reinterpret_cast<uint8_t*>(programVersion_.data()), programVersion_.size())) {
        error = "the journal is cut off in its header";
        return false;
    }
    inflate_ = std::make_unique<InflateReader>();

    uint8_t word[4];
    if (!TakeBytes(word, 4)) return StartFailed(error);
    start_.seed = GetU32(word);
    if (!TakeBytes(word, 4)) return StartFailed(error);
    const uint32_t recordSize = GetU32(word);
    // Checked before the resize, so a damaged size cannot ask for gigabytes; the limit is 1 MiB.
    if (recordSize > kMaxRecordSize) {
        error = "the journal is damaged (its record is " + std::to_string(recordSize) + " bytes)";
        return false;
    }
    start_.record.resize(recordSize);
    if (!TakeBytes(start_.record.data(), recordSize)) return StartFailed(error);
    uint8_t count = 0;
    if (!TakeBytes(&count, 1)) return StartFailed(error);
    if (count > kMaxWorkValues) {
        error = "the journal is damaged (it has " + std::to_string(count) + " working values)";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!TakeBytes(word, 4)) return StartFailed(error);
        start_.work.push_back(static_cast<int32_t>(GetU32(word)));
    }
    // Saved before the stored checksum is read, because TakeBytes would add those four bytes to
    // crc_ as well.
    const uint32_t crc = crc_;
    if (!TakeBytes(word, 4)) return StartFailed(error);
    if (GetU32(word) != crc) {
        error = "the journal is damaged in its start (its check does not match)";
        return false;
    }
    crc_ = 0;
    return true;
}

bool JournalReader::StartFailed(std::string& error)
{
    error = inflate_->GetStatus() == InflateReader::Status::Damaged ? "the journal is damaged in its start"
                                                                   : "the journal is cut off in its start";
    return false;
}

// Makes at least `need` decompressed bytes ready, reading input as needed.
bool JournalReader::Fill(size_t need)
{
    while (plain_.size() - plainAt_ < need) {
        // Used bytes are dropped only after more than 64 KiB have gathered, since each erase moves
        // everything behind them.
        if (plainAt_ > 65536) {
            plain_.erase(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(plainAt_));
            plainAt_ = 0;
        }
        if (inflate_->GetStatus() != InflateReader::Status::Reading) return false;
        uint8_t out[16384];
        const size_t made = inflate_->Read(out, sizeof out);
        if (made > 0) {
            plain_.insert(plain_.end(), out, out + made);
            continue;
        }
        // Nothing was made: if the status is still Reading, the inflater has run out of input and
        // the next block is fed to it.
        if (inflate_->GetStatus() != InflateReader::Status::Reading) return false;
        uint8_t in[16384];
        size_t got = 0;
        if (file_) {
            got = std::fread(in, 1, sizeof in, file_);
        } else {
            got = std::min(sizeof in, bytes_.size() - bytesTaken_);
            if (got > 0) std::memcpy(in, bytes_.data() + bytesTaken_, got);
            bytesTaken_ += got;
        }
        if (got == 0) return false;   // the input ends here
        inflate_->Feed(in, got);
    }
    return true;
}

// All or nothing: when the input falls short, nothing is copied and the position, crc_ and
// pieceBytes_ stay as they were.
bool JournalReader::TakeBytes(uint8_t* out, size_t size)
{
    if (size == 0) return true;
    if (!Fill(size)) return false;
    std::memcpy(out, plain_.data() + plainAt_, size);
    crc_ = Crc32(crc_, plain_.data() + plainAt_, size);
    plainAt_ += size;
    pieceBytes_ += size;
    return true;
}

// Takes at most ten bytes, at shifts 0 to 63; a tenth with its top bit still set is damage.
bool JournalReader::TakeVarint(uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        uint8_t byte = 0;
        if (!TakeBytes(&byte, 1)) return false;
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return Fail(Status::Damaged, "a number runs on");
}

// The first reason stands: after TakeVarint has reported a number that runs on, the caller's
// InputFailed changes nothing. The result is always false, so that a caller can return it
// directly.
bool JournalReader::Fail(Status status, const std::string& why)
{
    if (status_ != Status::Reading) return false;
    status_ = status;
    why_ = why;
    return false;
}

// After a failed read: cut off, or damaged.
bool JournalReader::InputFailed()
{
    if (inflate_->GetStatus() == InflateReader::Status::Damaged) Fail(Status::Damaged, "its compressed data is damaged");
    else if (inflate_->GetStatus() == InflateReader::Status::End) Fail(Status::Damaged, "it ends without its end mark");
    else Fail(Status::Truncated, "");
    return false;
}

// One item of a piece: its tag read, the item is parsed into the piece.
// More: go on; Checked: the checkpoint matched and the piece's frames are
// ready; Stop: the journal ended, was cut off or is damaged (status_ says).
JournalReader::Step JournalReader::ReadItem(uint8_t tag, Piece& piece, uint32_t crcBefore)
{
    auto stop = [](bool) { return Step::Stop; };
    // Any item that belongs to a frame opens it, with the keys last set; a frame whose keys did
    // not change has no key item to begin it.
    auto openFrame = [&] {
        if (piece.inFrame) return;
        piece.inFrame = true;
        piece.frame = JournalFrame{};
        piece.frame.keys = piece.keys;
    };
    uint8_t word[4];
    uint64_t number = 0;
    switch (tag) {
    case kRun:
        if (piece.inFrame) return stop(Fail(Status::Damaged, "a run inside a frame"));
        if (!TakeVarint(number)) return stop(InputFailed());
        // The upper bound of 2^40 keeps the sum of a piece's runs small enough to add up: even a
        // piece full of the longest runs stays below 2^58 frames.
        if (number == 0 || number > (1ull << 40)) {
            return stop(Fail(Status::Damaged, "a run of " + std::to_string(number) + " frames"));
        }
        // One entry with a count stands for the whole run, so a long run costs no more memory than
        // a single frame.
        piece.staged.push_back(Pending{JournalFrame{piece.keys, false, 0, {}, {}}, static_cast<int64_t>(number)});
        piece.stagedFrames += static_cast<int64_t>(number);
        return Step::More;
    case kKeys:
        if (piece.inFrame) return stop(Fail(Status::Damaged, "keys in the middle of a frame"));
        if (!TakeBytes(word, 2)) return stop(InputFailed());
        piece.keys = static_cast<uint16_t>(word[0] | word[1] << 8);
        if ((piece.keys & ~kKeyMaskBits) != 0) return stop(Fail(Status::Damaged, "a key the game does not read"));
        openFrame();
        return Step::More;
    case kCredit:
        if (!TakeBytes(word, 4)) return stop(InputFailed());
        openFrame();
        piece.frame.setsCredit = true;
        piece.frame.credit = static_cast<int32_t>(GetU32(word));
        return Step::More;
    case kRestart:
        openFrame();
        piece.frame.restarts = true;
        return Step::More;
    case kClock:
    case kEffectIdle:
    case kEffectBusy:
        openFrame();
        if (piece.frame.kinds.size() >= kMaxReadingsPerFrame) {
            return stop(Fail(Status::Damaged, "too many readings in one frame"));
        }
        if (tag == kClock) {
            if (!TakeVarint(number)) return stop(InputFailed());
            // Undoes the writer's difference: a clock of 1000 and the number 32 give 1000 + 16 =
            // 1016. The sum is cut to 32 bits, the width of a reading.
            piece.clock = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(piece.clock) + UnZigZag(number)));
            piece.frame.kinds.push_back(JournalReading::Clock);
            piece.frame.clocks.push_back(piece.clock);
        } else {
            piece.frame.kinds.push_back(tag == kEffectBusy ? JournalReading::EffectBusy : JournalReading::EffectIdle);
        }
        return Step::More;
    case kFrameEnd:
        if (!piece.inFrame) return stop(Fail(Status::Damaged, "a frame end without a frame"));
        piece.staged.push_back(Pending{std::move(piece.frame), 1});
        piece.stagedFrames += 1;
        piece.inFrame = false;
        return Step::More;
    case kCheckpoint: return ReadCheckpoint(piece, crcBefore);
    case kEnd: return stop(ReadEnd(piece));
    default: return stop(Fail(Status::Damaged, "an unknown item"));
    }
}

// A checkpoint: the frames counted so far and the checksum of the piece.
JournalReader::Step JournalReader::ReadCheckpoint(Piece& piece, uint32_t crcBefore)
{
    uint8_t check[8];
    if (!TakeBytes(check, 8)) {
        InputFailed();
        return Step::Stop;
    }
    if (piece.inFrame || GetU32(check) != static_cast<uint32_t>(framesChecked_ + piece.stagedFrames) ||
        GetU32(check + 4) != crcBefore) {
        Fail(Status::Damaged, "a checkpoint does not match");
        return Step::Stop;
    }
    // Only from here do the piece's frames, keys and clock become the reader's own; a piece that
    // fails earlier is dropped whole.
    crc_ = 0;
    framesChecked_ += piece.stagedFrames;
    keys_ = piece.keys;
    lastClock_ = piece.clock;
    ready_ = std::move(piece.staged);
    readyAt_ = 0;
    return Step::Checked;
}

// The end mark: the frame count, then the zlib stream's own end, its
// checksum matching. Always false: there is nothing more to read.
bool JournalReader::ReadEnd(const Piece& piece)
{
    uint8_t word[4];
    if (!TakeBytes(word, 4)) return InputFailed();
    // The writer puts a checkpoint directly before the end mark, so frames still staged here mean
    // that one is absent.
    if (piece.inFrame || !piece.staged.empty() || GetU32(word) != static_cast<uint32_t>(framesChecked_)) {
        return Fail(Status::Damaged, "its end mark does not match");
    }
    // Fill has to fail here: a byte more would be data after the end. The attempt also drives the
    // inflater to the close of its stream, which is what sets its status to End.
    if (Fill(1) || inflate_->GetStatus() != InflateReader::Status::End) {
        return Fail(Status::Damaged, "data after its end mark, or a bad checksum");
    }
    status_ = Status::End;
    return false;
}

// Parses items up to the next checkpoint; the frames they make become ready
// only when it matches.
bool JournalReader::ReadCheckedPiece()
{
    Piece piece;
    piece.keys = keys_;
    piece.clock = lastClock_;
    pieceBytes_ = 0;
    for (;;) {
        // Looked at between items, so a stream that never brings a checkpoint cannot grow the
        // piece without limit.
        if (pieceBytes_ > kMaxPieceBytes) return Fail(Status::Damaged, "no checkpoint where one is due");
        // Taken before the tag is read, because TakeBytes adds the tag to crc_, while the writer's
        // checksum stops short of the checkpoint.
        const uint32_t crcBefore = crc_;
        uint8_t tag = 0;
        if (!TakeBytes(&tag, 1)) return InputFailed();
        const Step step = ReadItem(tag, piece, crcBefore);
        if (step != Step::More) return step == Step::Checked;
    }
}

bool JournalReader::Next(JournalFrame& frame)
{
    for (;;) {
        if (readyAt_ < ready_.size()) {
            Pending& pending = ready_[readyAt_];
            frame = pending.frame;
            // A run's entry is handed out again until its count is used up: a count of 500 gives
            // the same frame 500 times.
            if (--pending.count == 0) ++readyAt_;
            ++framesRead_;
            return true;
        }
        ready_.clear();
        readyAt_ = 0;
        // The loop goes round again after a checked piece, which may hold no frames, as when Close
        // comes right after a regular checkpoint.
        if (status_ != Status::Reading || !ReadCheckedPiece()) return false;
    }
}

// framesRead_ counts the frames handed out, so once Next has failed the number named is the last
// frame of the last matching checkpoint. A proper end gives "".
std::string JournalReader::EndMessage() const
{
    const std::string frames = std::to_string(framesRead_);
    switch (status_) {
    case Status::Truncated: return "the journal is cut off after frame " + frames + ": replayed up to there";
    case Status::Damaged: return "the journal is damaged after frame " + frames + " (" + why_ + "): replayed up to there";
    default: return "";
    }
}
