#include "editor/KnobBinding.h"

namespace emra
{
namespace
{
using FloatRange = juce::NormalisableRange<float>;

// One of the parameter range's conversions, taking the ends from the slider (which may narrow
// them), on a copy of its own.
template <typename Conversion>
auto withSliderEnds(FloatRange range, Conversion convert)
{
    return [range, convert](double start, double end, double value) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) convert(range, (float) value);
    };
}

// The parameter's own range, with its skew and snapping, as the slider's range.
juce::NormalisableRange<double> sliderRange(const FloatRange& range)
{
    juce::NormalisableRange<double> result {
        (double) range.start, (double) range.end,
        withSliderEnds(range, [](const FloatRange& r, float v) { return r.convertFrom0to1(v); }),
        withSliderEnds(range, [](const FloatRange& r, float v) { return r.convertTo0to1(v); }),
        withSliderEnds(range, [](const FloatRange& r, float v) { return r.snapToLegalValue(v); })
    };
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
} // namespace

KnobBinding::KnobBinding(juce::RangedAudioParameter& p, juce::Slider& s)
    : parameter(p), slider(s), editorThread(juce::Thread::getCurrentThreadId())
{
    slider.valueFromTextFunction = [&p](const juce::String& text) {
        return (double) p.convertFrom0to1(p.getValueForText(text));
    };
    slider.textFromValueFunction = [&p](double value) { return p.getText(p.convertTo0to1((float) value), 0); };
    slider.setDoubleClickReturnValue(true, p.convertFrom0to1(p.getDefaultValue()));
    slider.setNormalisableRange(sliderRange(p.getNormalisableRange()));

    parameter.addListener(this);
    show(parameter.getValue());
    slider.addListener(this);
}

KnobBinding::~KnobBinding()
{
    slider.removeListener(this);
    // Waits for a change being announced on another thread to finish announcing.
    parameter.removeListener(this);
}

void KnobBinding::catchUp()
{
    if (changedElsewhere.exchange(false, std::memory_order_acquire))
        show(parameter.getValue());
}

void KnobBinding::parameterValueChanged(int, float value)
{
    if (juce::Thread::getCurrentThreadId() == editorThread)
        show(value);
    else
        changedElsewhere.store(true, std::memory_order_release);
}

void KnobBinding::show(float value)
{
    const juce::ScopedValueSetter<bool> guard(showing, true);
    slider.setValue(parameter.convertFrom0to1(value), juce::sendNotificationSync);
}

void KnobBinding::sliderValueChanged(juce::Slider*)
{
    if (showing)
        return;
    const float value = parameter.convertTo0to1((float) slider.getValue());
    if (! juce::approximatelyEqual(parameter.getValue(), value))
        parameter.setValueNotifyingHost(value);
}
} // namespace emra
