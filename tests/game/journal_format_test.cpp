// The journal file: what is written reads back frame for frame; a journal
// cut short or damaged anywhere gives back only frames that were written (a
// prefix, ending at a checkpoint) and says why; foreign files are refused.
#include "game/record/journal_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A frame as the writer is told it, for comparing with what is read.
struct WrittenFrame {
    uint16_t keys = 0;
    bool setsCredit = false;
    int32_t credit = 0;
    std::vector<JournalReading> kinds;
    std::vector<int32_t> clocks;
};

JournalStart SampleStart()
{
    JournalStart start;
    start.seed = 0xC0FFEE;
    for (int i = 0; i < 300; ++i) start.record.push_back(static_cast<uint8_t>(i * 7));
    start.work = {1, 0, -5, 2147483647};
    return start;
}

// Frames of every kind: long runs with nothing in them, key changes, credit
// set, clock readings going forward, backward and wrapping, effect readings.
std::vector<WrittenFrame> SampleFrames()
{
    std::vector<WrittenFrame> frames;
    int32_t clock = 2147480000;
    for (int f = 0; f < 130; ++f) {
        WrittenFrame frame;
        frame.keys = static_cast<uint16_t>((f / 10) % 3 == 0 ? 0 : (f / 10) * 37 % 4096);
        if (f == 17 || f == 90) {
            frame.setsCredit = true;
            frame.credit = f == 17 ? 99999 : -3;
        }
        if (f % 7 == 3) {
            clock = static_cast<int32_t>((static_cast<int64_t>(clock) + 1500) & 0x7FFFFFFF);   // wraps once
            frame.kinds.push_back(JournalReading::Clock);
            frame.clocks.push_back(clock);
            frame.kinds.push_back(f % 2 ? JournalReading::EffectBusy : JournalReading::EffectIdle);
        }
        if (f == 50) {
            frame.kinds.push_back(JournalReading::Clock);
            frame.clocks.push_back(0);
        }
        frames.push_back(frame);
    }
    return frames;
}

std::vector<uint8_t> Write(const std::vector<WrittenFrame>& frames, const std::string& version = "1.0.0")
{
    std::vector<uint8_t> bytes;
    JournalWriter writer;
    writer.OpenSink([&](const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); }, version,
                    SampleStart());
    for (const WrittenFrame& frame : frames) {
        if (frame.setsCredit) writer.SetCredit(frame.credit);
        writer.BeginFrame(frame.keys);
        size_t clock = 0;
        for (const JournalReading kind : frame.kinds) {
            if (kind == JournalReading::Clock) writer.Clock(frame.clocks[clock++]);
            else writer.Effect(kind == JournalReading::EffectBusy);
        }
        writer.EndFrame();
    }
    writer.BeginFrame(0xFFF);   // begun, never played: left out
    writer.Clock(5);
    EXPECT_TRUE(writer.Close());
    return bytes;
}

bool Same(const JournalFrame& read, const WrittenFrame& written)
{
    return read.keys == written.keys && read.setsCredit == written.setsCredit &&
           (!read.setsCredit || read.credit == written.credit) && read.kinds == written.kinds &&
           read.clocks == written.clocks;
}

// Reads every frame it can; checks each against the frames written.
struct ReadBack {
    bool opened = false;
    std::string error;
    int64_t frames = 0;
    bool allMatch = true;
    JournalReader::Status status = JournalReader::Status::Reading;
    std::string endMessage;
};

ReadBack ReadAll(const std::vector<uint8_t>& bytes, const std::vector<WrittenFrame>& written)
{
    ReadBack result;
    JournalReader reader;
    result.opened = reader.OpenBytes(bytes, result.error);
    if (!result.opened) return result;
    JournalFrame frame;
    while (reader.Next(frame)) {
        if (result.frames >= static_cast<int64_t>(written.size()) || !Same(frame, written[result.frames])) {
            result.allMatch = false;
        }
        ++result.frames;
    }
    result.status = reader.GetStatus();
    result.endMessage = reader.EndMessage();
    return result;
}

}  // namespace

TEST(JournalFormatTest, FramesReadBackAsWritten)
{
    const std::vector<WrittenFrame> frames = SampleFrames();
    const std::vector<uint8_t> bytes = Write(frames);
    JournalReader reader;
    std::string error;
    ASSERT_TRUE(reader.OpenBytes(bytes, error)) << error;
    EXPECT_EQ(reader.ProgramVersion(), "1.0.0");
    EXPECT_EQ(reader.Start().seed, SampleStart().seed);
    EXPECT_EQ(reader.Start().record, SampleStart().record);
    EXPECT_EQ(reader.Start().work, SampleStart().work);
    const ReadBack back = ReadAll(bytes, frames);
    EXPECT_EQ(back.frames, 130);
    EXPECT_TRUE(back.allMatch);
    EXPECT_EQ(back.status, JournalReader::Status::End);
    EXPECT_EQ(back.endMessage, "");
}

TEST(JournalFormatTest, AnHourOfIdleFramesStaysSmall)
{
    std::vector<WrittenFrame> frames(72000);
    for (size_t f = 0; f < frames.size(); f += 40) frames[f].keys = static_cast<uint16_t>(f % 3);
    const std::vector<uint8_t> bytes = Write(frames);
    EXPECT_LT(bytes.size(), 80u * 1024);
    const ReadBack back = ReadAll(bytes, frames);
    EXPECT_EQ(back.frames, 72000);
    EXPECT_TRUE(back.allMatch);
}

// Cut at every length: never a frame that was not written, only frames a
// checkpoint confirms, and a journal cut short says so.
TEST(JournalFormatTest, ACutJournalGivesItsCheckedFramesAndSaysSo)
{
    const std::vector<WrittenFrame> frames = SampleFrames();
    const std::vector<uint8_t> bytes = Write(frames);
    int64_t lastFrames = -1;
    for (size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const ReadBack back = ReadAll(cut, frames);
        if (!back.opened) {
            EXPECT_FALSE(back.error.empty());
            continue;
        }
        EXPECT_TRUE(back.allMatch) << "cut at " << length;
        EXPECT_TRUE(back.frames % JournalWriter::kFramesPerCheckpoint == 0 || back.frames == 130)   // the closing one
            << "cut at " << length << ": " << back.frames << " frames";
        EXPECT_GE(back.frames, lastFrames) << "a longer cut gave fewer frames";
        lastFrames = back.frames;
        EXPECT_NE(back.status, JournalReader::Status::End) << "cut at " << length;
        EXPECT_NE(back.endMessage, "");
    }
    EXPECT_EQ(lastFrames, 130);   // cut in its end mark: every frame, checked by the closing checkpoint
}

// One byte changed anywhere: what is handed out is still what was written.
TEST(JournalFormatTest, ADamagedJournalNeverGivesFramesThatWereNotWritten)
{
    const std::vector<WrittenFrame> frames = SampleFrames();
    const std::vector<uint8_t> bytes = Write(frames);
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at] ^= flip;
            const ReadBack back = ReadAll(damaged, frames);
            if (!back.opened) continue;
            EXPECT_TRUE(back.allMatch) << "byte " << at << " ^ " << int(flip);
            if (back.status == JournalReader::Status::End) {
                // Only bytes the reader does not check may change unnoticed: the version text.
                EXPECT_EQ(back.frames, 130);
            }
        }
    }
}

TEST(JournalFormatTest, ForeignFilesAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = Write(SampleFrames());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    std::vector<uint8_t> otherFormat = good;
    otherFormat[8] = 2;
    std::vector<uint8_t> notZlib(good.begin(), good.begin() + 16);
    notZlib.insert(notZlib.end(), 64, 0x55);
    const Case cases[] = {
        {"empty", {}, "not a journal"},
        {"a save file", std::vector<uint8_t>(28296, 0), "not a journal"},
        {"another format", otherFormat, "format 2"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "cut off"},
        {"garbage after the header", notZlib, "damaged"},
    };
    for (const Case& c : cases) {
        JournalReader reader;
        std::string error;
        EXPECT_FALSE(reader.OpenBytes(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

