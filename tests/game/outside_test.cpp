// The rules' side of their outside: the events they make reach the show in
// the order made, what the show says of an effect is what the rules read,
// and a journal records each such reading and answers it in its replay.
#include "game/rules/outside.h"

#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace {

std::vector<std::string> g_events;
bool g_effectPlays = false;

void Record(const ShowEvent& e)
{
    static const char* const kNames[] = {"play", "loop", "stop", "stop all", "volume", "start music", "change music"};
    std::string line = kNames[static_cast<int>(e.kind)];
    if (e.kind == ShowEventKind::StartMusic || e.kind == ShowEventKind::ChangeMusic) line += std::string(" ") + e.music;
    else if (e.kind != ShowEventKind::StopEffects) line += " " + std::to_string(e.effect);
    if (e.kind == ShowEventKind::EffectVolume) line += " " + std::to_string(e.volume);
    g_events.push_back(line);
}
bool Plays(Effect)
{
    return g_effectPlays;
}
constexpr RuleShow kRecorded{Plays, Record};

class OutsideTest : public test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_events.clear();
        g_effectPlays = false;
        SetRuleShow(&kRecorded);
    }
    void TearDown() override
    {
        SetRuleShow(nullptr);
        GameTest::TearDown();
    }
};

TEST_F(OutsideTest, TheRulesEventsReachTheShowInTheirOrder)
{
    EnterPlay();
    RestartMachine();
    const std::vector<std::string> want = {
        "volume 3 20", "start music image\\music3.mid",                    // the start
        "stop all", "volume 3 20", "start music image\\music3.mid",        // the machine started again
    };
    EXPECT_EQ(g_events, want);
    EXPECT_STREQ(gameWork.music, kMusicNormal);
    // Without a show nothing plays, no effect is heard playing, and the
    // piece asked for is still remembered.
    SetRuleShow(nullptr);
    g_effectPlays = true;
    ChangeMusic(kMusicFever);
    EXPECT_FALSE(IsEffectPlaying(kEffectFanfare));
    EXPECT_STREQ(gameWork.music, kMusicFever);
    EXPECT_EQ(g_events.size(), want.size());
}

// A recording writes what the show said of each effect; its replay answers
// the same readings from the journal whatever the show says then.
TEST_F(OutsideTest, AJournalRecordsTheShowsAnswersAndItsReplayGivesThemBack)
{
    const std::string path = (std::filesystem::path(testing::TempDir()) / "outside.journal").string();
    std::string error;
    ASSERT_TRUE(StartRecording(NativePath(path), 7, error)) << error;
    EnterPlay();
    std::vector<bool> heard;
    for (int frame = 0; frame < 6; ++frame) {
        NextFrameKeys();
        g_effectPlays = frame % 2 == 0;
        heard.push_back(IsEffectPlaying(kEffectFanfare));
        EndPlayingFrame();
        EndJournalFrame();
    }
    ASSERT_TRUE(FinishJournal(error)) << error;
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_EQ(GetJournalCounts().effectReadings, 6);

    ResetGameWork();
    ASSERT_TRUE(StartReplay(NativePath(path), error)) << error;
    EnterPlay();
    g_effectPlays = false;   // the show now says otherwise: the journal's answers stand
    std::vector<bool> replayed;
    for (int frame = 0; frame < 6; ++frame) {
        NextFrameKeys();
        replayed.push_back(IsEffectPlaying(kEffectFanfare));
        EndPlayingFrame();
        EndJournalFrame();
    }
    std::string message;
    EXPECT_TRUE(FinishJournal(message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(replayed, heard);
    // Closed, the journal no longer stands between the show and the rules.
    g_effectPlays = true;
    EXPECT_TRUE(IsEffectPlaying(kEffectFanfare));
    std::filesystem::remove(path);
}

}  // namespace
