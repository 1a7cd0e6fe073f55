// outside.cpp - the rules' readings from outside and the events they make.
#include "game/rules/outside.h"

#include "engine/core/time_random.h"
#include "game/rules/game_state.h"

namespace {

// Connects the rules to an optional show and an optional reading filter, both held as plain
// pointers that must outlive their use. Events pass through Play to the show, while clock and
// effect readings pass through the filter on their way back.
struct Outside {
    const RuleShow* show = nullptr;
    const RuleReadingFilter* filter = nullptr;
};
Outside g_outside;

void Play(ShowEventKind kind, Effect effect, int volume = 0, const char* music = nullptr)
{
    if (g_outside.show) g_outside.show->play(ShowEvent{kind, effect, volume, music});
}

}  // namespace

void SetRuleShow(const RuleShow* show)
{
    g_outside.show = show;
}

void SetRuleReadingFilter(const RuleReadingFilter* filter)
{
    g_outside.filter = filter;
}

int32_t RuleClock()
{
    const int32_t live = GetNowMilliseconds();
    return g_outside.filter ? g_outside.filter->clock(live) : live;
}

int32_t RuleElapsed(int32_t since)
{
    // Unsigned subtraction and the mask carry the wait across the clock's wrap: since 2147483647
    // and now 4 give 5. A since 1 ms ahead of the clock gives 2147483647, not -1.
    const uint32_t diff = static_cast<uint32_t>(RuleClock()) - static_cast<uint32_t>(since);
    return static_cast<int32_t>(diff & 0x7FFFFFFFu);
}

bool IsEffectPlaying(Effect effect)
{
    const bool live = g_outside.show && g_outside.show->effectPlaying(effect);
    return g_outside.filter ? g_outside.filter->effectPlaying(live) : live;
}

void PlayEffect(Effect effect)
{
    Play(ShowEventKind::PlayEffect, effect);
}

void PlayEffectLooped(Effect effect)
{
    Play(ShowEventKind::LoopEffect, effect);
}

void StopEffect(Effect effect)
{
    Play(ShowEventKind::StopEffect, effect);
}

void StopAllEffects()
{
    Play(ShowEventKind::StopEffects, Effect{});
}

void SetEffectVolume(Effect effect, int volume)
{
    Play(ShowEventKind::EffectVolume, effect, volume);
}

void StartMusic(const char* path)
{
    Play(ShowEventKind::StartMusic, Effect{}, 0, path);
    // Set even when no show is installed. Only the pointer is kept, so path must stay valid after
    // the call.
    gameWork.music = path;
}

void ChangeMusic(const char* path)
{
    Play(ShowEventKind::ChangeMusic, Effect{}, 0, path);
    gameWork.music = path;
}
