// A fresh game for each test: all-zero record, fresh working values, a seeded
// generator, a virtual clock and scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/time_random.h"
#include "engine/input/virtual_keys.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/record/journal.h"

namespace test {

inline uint8_t g_virtualKeys[kKeyCount];
inline int32_t g_now;

inline void ScriptSource(uint8_t vkState[kKeyCount])
{
    std::memcpy(vkState, g_virtualKeys, kKeyCount);
}
inline int32_t TestClock()
{
    return g_now;
}

class GameTest : public ::testing::Test {
protected:
    GameState& S = gameState;

    void SetUp() override
    {
        std::memset(&gameState, 0, sizeof gameState);
        ResetGameWork();
        SeedRandom(12345);
        std::memset(g_virtualKeys, 0, sizeof g_virtualKeys);
        g_now = 1000;
        SetMillisecondClock(TestClock);
        SetPlayerKeySource(ScriptSource);
    }
    void TearDown() override
    {
        SetPlayerKeySource(nullptr);
        SetMillisecondClock(nullptr);
    }

    void Hold(int vk) { g_virtualKeys[vk] = 0x80; }
    void Release(int vk) { g_virtualKeys[vk] = 0; }
    void ReleaseAll() { std::memset(g_virtualKeys, 0, sizeof g_virtualKeys); }

    // Advances the clock one frame and takes the frame's input.
    void NextFrameKeys()
    {
        g_now += 50;
        TakeFrameInput();
    }

    // One whole playing frame, as the frame loop runs it.
    void PlayFrame()
    {
        NextFrameKeys();
        StepPlayingFrame();
        StepDrawnStates();
        EndPlayingFrame();
        EndJournalFrame();
    }

    // A live medal in slot i.
    void PutMedal(int i, int state, int level, float x, float y, float z, int isBall = 0)
    {
        S.medalState[i] = state;
        S.medalLevel[i] = level;
        S.medalX[i] = x;
        S.medalY[i] = y;
        S.medalZ[i] = z;
        S.medalIsBall[i] = isBall;
    }

    int LiveMedals() const
    {
        int n = 0;
        for (int i = 0; i < kMedalSlots; ++i) n += gameState.medalState[i] != 0;
        return n;
    }
};

}  // namespace test
