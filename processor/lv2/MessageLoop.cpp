#include "MessageLoop.h"

namespace juce::detail
{
// The framework's own dispatcher of one round of messages and window-system events (Linux),
// which its plug-in wrappers drive in the same way. With `returnIfNoPendingMessages` false
// it sleeps until something arrives.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace emra::lv2
{
namespace
{
// Posted to wake the thread from its wait when it is asked to stop.
struct WakeUp final : juce::MessageManager::MessageBase
{
    void messageCallback() override {}
};
} // namespace

MessageThread::MessageThread() : juce::Thread("EMRA message thread") { start(); }

MessageThread::~MessageThread() { stop(); }

void MessageThread::start()
{
    if (isThreadRunning())
        return;
    running.reset();
    startThread();
    running.wait(10000);
}

void MessageThread::stop()
{
    if (! isThreadRunning())
        return;
    signalThreadShouldExit();
    (new WakeUp())->post();
    stopThread(-1);
}

void MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    running.signal();
    while (! threadShouldExit())
        juce::detail::dispatchNextMessageOnSystemQueue(false);
}

HostUiLoop::HostUiLoop()
{
    messageThread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

HostUiLoop::~HostUiLoop() { messageThread->start(); }

void HostUiLoop::runPendingMessages()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    while (juce::detail::dispatchNextMessageOnSystemQueue(true))
    {}
}
} // namespace emra::lv2
