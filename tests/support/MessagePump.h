#pragma once
// Runs the message thread's queue from a test, as the host's loop would.
#include <juce_events/juce_events.h>

namespace juce::detail
{
// The framework's own message pump step (Linux); false when nothing is pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace support
{
// Delivers the messages posted so far (async updates, repaints).
inline void deliverPendingMessages()
{
    for (int i = 0; i < 100000 && juce::detail::dispatchNextMessageOnSystemQueue(true); ++i)
    {}
}
} // namespace support
