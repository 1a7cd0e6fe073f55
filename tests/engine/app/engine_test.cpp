// Tests of start-up, shutdown, the pump and the window, on SDL's offscreen
// video driver (no display needed).
#include "engine/app/engine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/time_random.h"
#include "engine/app/window.h"
#include "engine/input/devices.h"
#include "engine/input/devices.h"
#include "engine/platform/midi/midi_player.h"
#include "engine/platform/window/platform_window.h"
#include "engine/sound/music.h"
#include "engine/sound/sound.h"
#include "tests/engine/sound/melody.h"
#include "tests/temp_folder.h"

namespace {

// Each test runs in a temporary folder with default window settings, a 1024 x 768 screen and a
// title no other running test has. A test starts the engine itself; TearDown ends it even when the
// test never started it, ended it already or left early through an ASSERT, because ShutdownEngine
// returns 0 with nothing started.
class EngineTest : public test::TempFolderTest {
protected:
    void SetUp() override
    {
        // The folder comes first: Log.txt, image and out.txt are relative paths, so what a test
        // writes lands in it.
        TempFolderTest::SetUp();
        ResetWindowSettings();
        SetScreenMode(1024, 768, 32, 60);
        ChangeWindowMode(1);
        // A title of its own: tests run in parallel processes, and the title names the instance.
        title_ = "engine test " + std::to_string(getpid());
        SetWindowTitle(title_.c_str());
    }
    void TearDown() override
    {
        // The engine ends before the log is switched off, so its closing steps still run under the
        // settings the test chose.
        ShutdownEngine();
        SetLogOutputEnabled(0);
        ResetWindowSettings();
        TempFolderTest::TearDown();
    }
    std::string LogText()
    {
        const std::vector<uint8_t> bytes = ReadBytes("Log.txt");
        return {bytes.begin(), bytes.end()};
    }
    std::string title_;
    // This only queues the key; nothing reads it as down until PumpMessages has handed the event
    // on.
    static void PostKey(int vk) { PlatformPostEvent(PlatformEvent{PlatformEventType::KeyDown, vk, 0, 0}); }
};

TEST_F(EngineTest, StartsOnceAndShutdownWithoutAStartIsHarmless)
{
    EXPECT_EQ(ShutdownEngine(), 0);
    ASSERT_EQ(InitializeEngine(), 0);
    EXPECT_TRUE(IsEngineInitialized());
    EXPECT_EQ(InitializeEngine(), 0);
    EXPECT_EQ(ShutdownEngine(), 0);
    EXPECT_FALSE(IsEngineInitialized());
    EXPECT_EQ(ShutdownEngine(), 0);
    ASSERT_EQ(InitializeEngine(), 0);   // and it starts again
}

TEST_F(EngineTest, ClientAreaIsTheScreenTimesTheScale)
{
    struct Case {
        double scale;
        int width;
        int height;
    };
    // A start with 0.625 gives 1024 * 0.625 = 640 by 768 * 0.625 = 480, and 0.78125 gives 800 by
    // 600. Zero and negative scales count as 1.0.
    const Case cases[] = {{0.625, 640, 480}, {0.78125, 800, 600}, {1.0, 1024, 768}, {0, 1024, 768}, {-2, 1024, 768}};
    for (const Case& c : cases) {
        SetWindowScale(c.scale);
        ASSERT_EQ(InitializeEngine(), 0);
        int width, height;
        GetWindowClientSize(width, height);
        EXPECT_EQ(width, c.width) << c.scale;
        EXPECT_EQ(height, c.height) << c.scale;
        ShutdownEngine();
    }
    ASSERT_EQ(InitializeEngine(), 0);   // and a change while running resizes the window
    // The loop left the scale at -2, which counts as 1.0, so the window is 1024 x 768 here and
    // must really shrink.
    SetWindowScale(0.625);
    int width, height;
    GetWindowClientSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(EngineTest, SettingsRefuseBadValues)
{
    EXPECT_EQ(SetScreenMode(0, 768, 32, 60), -1);
    EXPECT_EQ(SetScreenMode(1024, 768, 24, 60), -1);
    int width, height, bits, rate;
    // Both calls above were refused, so the values read back must still be those SetUp stored.
    GetScreenSettings(width, height, bits, rate);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(bits, 32);
    SetWindowScale(-2);
    EXPECT_EQ(GetWindowScale(), 1.0);
    EXPECT_EQ(ChangeWindowMode(1), 0);
    EXPECT_TRUE(IsWindowModeOn());
}

TEST_F(EngineTest, PumpServesAtMostFiveEventsPerCall)
{
    ASSERT_EQ(InitializeEngine(), 0);
    // Each turn pumps and then takes one event itself until the queue is empty. Events left from
    // start-up would use up part of the five a pump serves and upset the counts below.
    while (PumpMessages() == 0 && IsWindowActive()) {
        PlatformEvent e;
        if (!PlatformNextEvent(e)) break;   // drain what start-up left
        HandleWindowEvent(e);
    }
    const int letters[7] = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
    auto downCount = [] {
        uint8_t vk[256];
        GetVirtualKeyState(vk);
        int n = 0;
        for (const uint8_t b : vk) n += b != 0;
        return n;
    };
    for (int i = 0; i < 3; ++i) PostKey(letters[i]);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(downCount(), 3);
    for (int i = 3; i < 7; ++i) PostKey(letters[i]);
    // Seven events now wait: downs for D to G, then ups for A to C. The first pump takes the four
    // downs and the up of A, 3 + 4 - 1 = 6 keys down; the second takes the last two ups, 6 - 2 =
    // 4.
    for (int i = 0; i < 3; ++i) PlatformPostEvent(PlatformEvent{PlatformEventType::KeyUp, letters[i], 0, 0});
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(downCount(), 6);   // five more events: four downs and one up
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(downCount(), 4);
}

TEST_F(EngineTest, KeysReachTheInputDevicesThroughTheWindow)
{
    ASSERT_EQ(InitializeEngine(), 0);
    PostKey(kVkReturn);
    PumpMessages();
    const InputSnapshot& input = TakeInputSnapshot();
    EXPECT_TRUE(input.Held(kVkReturn));
    EXPECT_TRUE(input.keyPressed[kVkReturn]);
    EXPECT_FALSE(input.Held(kVkA));
}

// Whether a virtual key reads down now, as a pass's snapshot reads it.
bool KeyReadsDown(int vk)
{
    // Taking the snapshot also counts as the read: a tapped key stays down until it has been read
    // and a pump has followed.
    return TakeInputSnapshot().Held(vk);
}

TEST_F(EngineTest, AKeyTappedBetweenTwoReadsIsSeenDownOnce)
{
    ASSERT_EQ(InitializeEngine(), 0);
    // Down and up are queued together, so one pump handles both and the key is already up when it
    // is read.
    const auto tap = [](int vk) {
        PostKey(vk);
        PlatformPostEvent(PlatformEvent{PlatformEventType::KeyUp, vk, 0, 0});
    };
    tap('Z');
    PumpMessages();
    EXPECT_TRUE(KeyReadsDown('Z'));    // pressed and released before the read
    EXPECT_TRUE(KeyReadsDown('Z'));    // every read until the next pump agrees
    PumpMessages();
    EXPECT_FALSE(KeyReadsDown('Z'));   // one press, not a held key

    tap(' ');
    PumpMessages();
    PumpMessages();                    // a pump with no read in between keeps it
    EXPECT_TRUE(KeyReadsDown(' '));
    PumpMessages();
    EXPECT_FALSE(KeyReadsDown(' '));

    PostKey('X');                      // a held key stays down over pumps
    PumpMessages();
    EXPECT_TRUE(KeyReadsDown('X'));
    PumpMessages();
    EXPECT_TRUE(KeyReadsDown('X'));
    tap('A');                          // and a press lost with the focus is not kept
    // The Activate must be in the queue already, since the pump does not return while the window
    // is inactive. With the two events of the tap these make four, which one pump serves.
    PlatformPostEvent(PlatformEvent{PlatformEventType::Deactivate, 0, 0, 0});
    PlatformPostEvent(PlatformEvent{PlatformEventType::Activate, 0, 0, 0});
    PumpMessages();
    EXPECT_FALSE(KeyReadsDown('X'));
    EXPECT_FALSE(KeyReadsDown('A'));
}

TEST_F(EngineTest, MusicLoopsOnWhileTheWindowIsInactive)
{
    ASSERT_EQ(InitializeEngine(), 0);
    if (!IsSoundSystemRunning()) GTEST_SKIP() << "no sound device";
    std::filesystem::create_directory("image");
    WriteBytes("image/loop.mid", test::Melody(60, 2));   // one second
    PlayBackgroundMusic(GamePath("image\\loop.mid"), 3);
    if (!MidiRunning()) GTEST_SKIP() << "no soundfont";
    ASSERT_TRUE(MidiIsPlaying());

    // The pump holds while the window is inactive; another thread watches the
    // sequencer for three seconds, then gives the focus back.
    std::atomic<int> samples = 0, silent = 0;
    std::thread watcher([&] {
        const int32_t start = GetNowMilliseconds();
        while (ElapsedMilliseconds(start) < 3000) {
            samples += 1;
            silent += MidiIsPlaying() ? 0 : 1;
            PlatformSleepMilliseconds(5);
        }
        PlatformPostEvent(PlatformEvent{PlatformEventType::Activate, 0, 0, 0});
    });
    // The watcher posts its Activate only after three seconds, so this event comes ahead of it in
    // the queue.
    PlatformPostEvent(PlatformEvent{PlatformEventType::Deactivate, 0, 0, 0});
    EXPECT_EQ(PumpMessages(), 0);
    watcher.join();
    EXPECT_TRUE(IsWindowActive());
    // Not restarted, the piece would be silent for the last two of the three seconds.
    EXPECT_LT(silent * 5, samples.load()) << silent << " of " << samples << " samples found the music stopped";
}

TEST_F(EngineTest, TheSingleInstanceLockIsPerUser)
{
    const std::string name = "instance test " + std::to_string(getpid());
    ASSERT_TRUE(PlatformAcquireInstance(name));
    const auto acquireInChild = [&](uid_t uid) {
        // The lock has to be tried from another process. The child reports through its status, 0
        // for acquired, 1 for refused and 3 when it could not change user, and leaves by _exit so
        // that exit handlers copied from the test process do not run.
        const pid_t child = fork();
        if (child == 0) {
            if (uid != getuid() && setuid(uid) != 0) _exit(3);
            _exit(PlatformAcquireInstance(name) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(acquireInChild(getuid()), 1);   // the same user: refused
    // Only root may change to another user, so for an ordinary user this case is left out.
    if (getuid() == 0) {
        EXPECT_EQ(acquireInChild(65534), 0);   // another user starts their own
    }
    PlatformReleaseInstance();
    EXPECT_EQ(acquireInChild(getuid()), 0);
}

TEST_F(EngineTest, ClosingTheWindowEndsThePumpForGood)
{
    ASSERT_EQ(InitializeEngine(), 0);
    PlatformPostEvent(PlatformEvent{PlatformEventType::Close, 0, 0, 0});
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_FALSE(PlatformHasWindow());
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(ShutdownEngine(), 0);
}

TEST_F(EngineTest, SecondInstanceIsRefused)
{
    ASSERT_EQ(InitializeEngine(), 0);
    // The probe is a process of its own started with this test's title, since the title names the
    // instance; the quotes keep its spaces in one argument.
    const std::string probe = std::string(ENGINE_PROBE) + " --title '" + title_ + "' --frames 1";
    const std::string command = probe + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // An exit status keeps only eight bits, so -1 arrives as 255.
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::vector<uint8_t> err = ReadBytes("err.txt");
    const auto* utf8 = reinterpret_cast<const char*>(u8"二重起動");   // the terminal gets UTF-8
    EXPECT_NE(std::string(err.begin(), err.end()).find(utf8), std::string::npos);

    ShutdownEngine();   // once the first has ended, a new one starts
    // The very same command now succeeds, which shows that the refusal came from the running
    // instance and not from the probe or its arguments.
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> out = ReadBytes("out.txt");
    EXPECT_EQ(std::string(out.begin(), out.end()), "started 1024x768\n");
}

TEST_F(EngineTest, StartupAndShutdownWriteTheirLogLinesAndNoBlockIsLeft)
{
    SetLogOutputEnabled(1);
    ASSERT_EQ(InitializeEngine(), 0);
    ASSERT_EQ(ShutdownEngine(), 0);
    const std::string log = LogText();
    const char* inOrder[] = {"システムの情報を出力します\r\n", "\tDUvuvav Ver3.01a\r\n", "\tＯＳ  Linux ",
                             "ＣＰＵベンダ：", "メモリ総量:", "ソフトの二重起動検査... 二重起動はされていませんでした\r\n",
                             "ウインドウの作成に成功しました\r\n", "ＩＭＥを無効にしました\r\n",
                             "ウインドウを閉じようとしています\r\n", "ウインドウが破棄されようとしています\r\n",
                             "ソフトを終了する準備が整いました\r\n", "Alloc memory dump\r\n", "Alloc num:0\r\n"};
    size_t at = 0;
    for (const char* text : inOrder) {
        // Each search starts where the previous text was found, so a line that is present but too
        // early counts as missing.
        const size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("\tsize:"), std::string::npos) << "a block was still held at shutdown";
}

TEST_F(EngineTest, WithTheLogOffNoLogFileIsMade)
{
    SetLogOutputEnabled(0);
    ASSERT_EQ(InitializeEngine(), 0);
    ShutdownEngine();
    EXPECT_FALSE(std::filesystem::exists("Log.txt"));
}

TEST(EngineNoDisplayTest, StartFailsCleanlyWithoutAVideoDriver)
{
    // The child gets the broken environment and the failed start, so neither reaches later tests.
    // A failed expectation inside it would go unnoticed here, so it puts its verdict into the exit
    // status: 0 only when the start returned -1 and the message reached stderr.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        setenv("DISPLAY", "", 1);
        testing::internal::CaptureStderr();
        const int result = InitializeEngine();
        const std::string err = testing::internal::GetCapturedStderr();
        _exit(result == -1 && err.find("vaduvadoz:") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(EngineLockTest, IsRecursiveAndServesThreadsInTurn)
{
    AcquireEngineLock();
    // Taken twice, so one release must not let the waiting threads in.
    AcquireEngineLock();
    constexpr int kThreads = 8;
    std::vector<int> order;
    // The list has a mutex of its own, so recording the order does not depend on the lock under
    // test.
    std::mutex orderGuard;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            AcquireEngineLock();
            {
                std::lock_guard<std::mutex> g(orderGuard);
                order.push_back(i);
            }
            ReleaseEngineLock();
        });
        // The next thread starts only once this one waits in the queue.
        while (EngineLockWaiters() < i + 1) std::this_thread::yield();
    }
    ReleaseEngineLock();
    EXPECT_EQ(EngineLockWaiters(), kThreads);   // still held once: nobody got in
    EXPECT_TRUE(order.empty());
    ReleaseEngineLock();
    for (std::thread& t : threads) t.join();
    // The threads were queued one at a time, so any other order means the lock did not serve them
    // as they came.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(EngineLockWaiters(), 0);
}

}  // namespace
