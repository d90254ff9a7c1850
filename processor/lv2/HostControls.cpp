#include "HostControls.h"

#include "PortLayout.h"

#include <limits>

namespace emra::lv2
{
HostControls::HostControls(juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& state,
                           const ParameterPorts& parameterPorts, LV2UI_Write_Function writeFunction,
                           LV2UI_Controller hostController, const LV2UI_Touch* touchFeature)
    : processor(p), ports(parameterPorts), write(writeFunction), controller(hostController), touch(touchFeature)
{
    hostIndexOfParameter.assign((size_t) processor.getParameters().size(), -1);
    for (size_t i = 0; i < values.size(); ++i)
    {
        const char* id = soldra::parameterTable[i].id;
        values[i] = state.getRawParameterValue(id);
        if (auto* parameter = state.getParameter(id))
            hostIndexOfParameter[(size_t) parameter->getParameterIndex()] = (int) i;
        // Unknown until the host's first port_event; the current values count as seen, so
        // only what changes from now on, or differs from what the host shows, is written.
        hostValue[i] = std::numeric_limits<float>::quiet_NaN();
        seenAtIdle[i] = std::numeric_limits<float>::quiet_NaN();
    }
    changes.reserve(256);
    processor.addListener(this);
}

HostControls::~HostControls() { processor.removeListener(this); }

void HostControls::hostPortChanged(uint32_t port, float value) noexcept
{
    if (const int i = hostIndexOfPort(port); i >= 0)
        hostValue[(size_t) i] = value;
}

void HostControls::queue(Change::Kind kind, int parameterIndex)
{
    // Only the message thread's changes: run() applies the host's own port values on the
    // audio thread, and those the host knows already.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (parameterIndex < 0 || parameterIndex >= (int) hostIndexOfParameter.size())
        return;
    if (const int hostIndex = hostIndexOfParameter[(size_t) parameterIndex]; hostIndex >= 0)
        changes.push_back({ kind, hostIndex });
}

void HostControls::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float)
{
    queue(Change::value, index);
}

void HostControls::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    queue(Change::grab, index);
}

void HostControls::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    queue(Change::release, index);
}

void HostControls::writeIfNew(int hostIndex)
{
    const auto i = (size_t) hostIndex;
    float value = values[i]->load();
    seenAtIdle[i] = value;
    // A port that already drives the parameter to this value is left alone: hosts count a
    // write as an edit (a session marked modified), and a port may hold a value that
    // differs only in bits the parameter's steps round away (an older build's default).
    if (value == hostValue[i] || value == ports.valueOfPort(hostIndex, hostValue[i]) || ! std::isfinite(value))
        return;
    hostValue[i] = value;
    write(controller, parameterPort(hostIndex), sizeof(float), 0, &value);
}

void HostControls::setTouch(int hostIndex, bool grabbed)
{
    if (touch != nullptr && touch->touch != nullptr)
        touch->touch(touch->handle, parameterPort(hostIndex), grabbed);
}

void HostControls::tellHost()
{
    // Handled one by one: writing may run host code that changes a parameter again.
    for (size_t k = 0; k < changes.size(); ++k)
    {
        const auto change = changes[k];
        if (change.kind == Change::grab)
            setTouch(change.hostIndex, true);
        else if (change.kind == Change::release)
            setTouch(change.hostIndex, false);
        else
            writeIfNew(change.hostIndex);
    }
    changes.clear();

    // Changes made elsewhere (a state restore on another thread); not those the host made.
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float value = values[i]->load();
        if (value == seenAtIdle[i])
            continue;
        seenAtIdle[i] = value;
        if (value != ports.valueFromHost((int) i))
            writeIfNew((int) i);
    }
}
} // namespace emra::lv2
