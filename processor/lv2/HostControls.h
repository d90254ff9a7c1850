#pragma once
// What the UI tells the host about the parameters, on the host's UI thread: every change the
// plug-in makes itself (a knob, the preset box, "<" and ">", LOAD, a state restore) is
// written to the parameter's control port, and a knob gesture is wrapped in ui:touch grabs,
// so the host's controls, automation and session show the plug-in's real values. Values the
// host set itself are not echoed back.
//
// The editor's changes arrive as parameter callbacks on the message thread, which is the
// host's UI thread while the editor is open; they are queued and written in order at the end
// of the UI's idle call. Anything else (a restore on another thread) is found by comparing
// each parameter with the value last seen at an idle call.

#include "ParameterPorts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/ui/ui.h>

#include <array>
#include <vector>

namespace emra::lv2
{
class HostControls : private juce::AudioProcessorListener
{
public:
    HostControls(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                 const ParameterPorts& ports, LV2UI_Write_Function write, LV2UI_Controller controller,
                 const LV2UI_Touch* touch);
    ~HostControls() override;

    // The host's port_event: the value its control port now holds.
    void hostPortChanged(uint32_t port, float value) noexcept;

    // At the end of every idle call: writes what changed, in the order it changed.
    void tellHost();

private:
    struct Change
    {
        enum Kind
        {
            grab,
            value,
            release
        } kind;
        int hostIndex;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    void queue(Change::Kind kind, int parameterIndex);
    void writeIfNew(int hostIndex);
    void setTouch(int hostIndex, bool grabbed);

    juce::AudioProcessor& processor;
    const ParameterPorts& ports;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;

    std::array<std::atomic<float>*, soldra::numParameters> values {}; // real values, host order
    std::vector<int> hostIndexOfParameter;                            // by the processor's index
    std::array<float, soldra::numParameters> hostValue {};            // what the host's port holds
    std::array<float, soldra::numParameters> seenAtIdle {};
    std::vector<Change> changes;
};
} // namespace emra::lv2
