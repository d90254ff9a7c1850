#include "HostPrograms.h"

#include "FactoryPresets.h"

namespace emra
{
namespace
{
const juce::Identifier programId { factory::programProperty };

// A pending program change is picked up this often on the message thread.
constexpr int pendingCheckMs = 20;
} // namespace

HostPrograms::HostPrograms(juce::AudioProcessor& p, ParameterState& s)
    : processor(p), state(s), offered(p.wrapperType != juce::AudioProcessor::wrapperType_LV2)
{
    readAppliedId();
    state.state.addListener(this);
    if (offered)
        startTimer(pendingCheckMs);
}

HostPrograms::~HostPrograms()
{
    stopTimer();
    cancelPendingUpdate();
    state.state.removeListener(this);
}

int HostPrograms::count() const { return offered ? factory::lastPreset : 1; }

int HostPrograms::current() const { return offered ? presetId() - 1 : 0; }

juce::String HostPrograms::name(int index) const { return offered ? factory::numberedName(index + 1) : juce::String(); }

void HostPrograms::select(int index)
{
    if (! offered || index < 0 || index >= factory::lastPreset)
        return;
    // Nothing may allocate or lock on a thread that processes audio: there the choice waits
    // for the message thread. Any other thread (a host's own UI thread, on Linux not the
    // framework's message thread) applies it at once, as it may restore host state.
    if (juce::Thread::getCurrentThreadId() == audioThread.load(std::memory_order_relaxed))
        pendingIndex.store(index, std::memory_order_release);
    else
        apply(index);
}

void HostPrograms::processingOnThisThread() noexcept
{
    audioThread.store(juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
}

// As the box applies it, but without gestures: the host made this change itself.
void HostPrograms::apply(int index) { factory::apply(state, index + 1, factory::Gestures::none); }

void HostPrograms::timerCallback()
{
    if (const int index = pendingIndex.exchange(-1, std::memory_order_acq_rel); index >= 0)
        apply(index);
}

// The stored value may come from host state or a preset file: anything but a preset's ID
// counts as none.
void HostPrograms::readAppliedId()
{
    const double stored = [this] {
        const juce::ScopedLock lock(state.treeLock);
        return (double) state.state.getProperty(programId, 0);
    }();
    const int id = (stored >= 1.0 && stored < factory::lastPreset + 1.0) ? (int) stored : 0;
    appliedId.store(id, std::memory_order_release);
}

// Called on the thread that changed the tree, with the change made.
void HostPrograms::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != state.state || property != programId)
        return;
    const int before = presetId();
    readAppliedId();
    // A preset applied in the editor: the host's program follows it, told once the tree is
    // no longer being changed (the change is made under the tree's lock).
    if (offered && presetId() != 0 && presetId() != before && juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void HostPrograms::handleAsyncUpdate()
{
    processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withProgramChanged(true));
}

// Host state restored: the whole tree, its "factoryProgram" with it, was replaced. A program
// the audio thread received before it is dropped: applied later, it would undo the restore.
void HostPrograms::valueTreeRedirected(juce::ValueTree&)
{
    pendingIndex.store(-1, std::memory_order_release);
    readAppliedId();
}
} // namespace emra
