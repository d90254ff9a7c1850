#pragma once
// Who runs the framework's messages (the parameter state's timer, the editor's timers and
// repaints, async updates) inside a host.
//
// While no editor is open, a thread of the plug-in's own does, sleeping until a message
// arrives. While an editor is open, its window belongs to the host's UI thread: that thread
// becomes the message thread and runs the messages whenever the host calls the UI's idle
// function; the plug-in's thread pauses meanwhile. Both are shared by every instance in the
// process (SharedResourcePointer).

#include <juce_events/juce_events.h>

namespace emra::lv2
{
class MessageThread : private juce::Thread
{
public:
    MessageThread();
    ~MessageThread() override;

    void start();
    void stop();

private:
    void run() override;

    juce::WaitableEvent running;

    JUCE_DECLARE_NON_COPYABLE(MessageThread)
};

// Held by every open editor: the host's UI thread is the message thread meanwhile.
class HostUiLoop
{
public:
    HostUiLoop();
    ~HostUiLoop();

    // Runs every message that is waiting, then returns.
    void runPendingMessages();

private:
    juce::SharedResourcePointer<MessageThread> messageThread;

    JUCE_DECLARE_NON_COPYABLE(HostUiLoop)
};
} // namespace emra::lv2
