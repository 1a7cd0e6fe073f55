// posted_events.cpp - the engine's posted events (posted_events.h).
#include "engine/platform/window/posted_events.h"

#include <deque>
#include <mutex>

namespace {

// The mutex guards the deque: posting, taking and clearing each hold it for their whole operation,
// so a post from another thread cannot meet a half-done take.
struct PostedEvents {
    std::mutex lock;
    std::deque<PlatformEvent> queue;
};

PostedEvents& Posted()
{
    // Built on first use, so it exists even for a post during static initialization.
    static PostedEvents posted;
    return posted;
}

}  // namespace

bool TakePostedEvent(PlatformEvent& event)
{
    PostedEvents& posted = Posted();
    std::lock_guard<std::mutex> lock(posted.lock);
    if (posted.queue.empty()) return false;
    event = posted.queue.front();
    posted.queue.pop_front();
    return true;
}

void PlatformPostEvent(const PlatformEvent& event)
{
    PostedEvents& posted = Posted();
    std::lock_guard<std::mutex> lock(posted.lock);
    posted.queue.push_back(event);
}

void PlatformClearPostedEvents()
{
    PostedEvents& posted = Posted();
    std::lock_guard<std::mutex> lock(posted.lock);
    posted.queue.clear();
}
