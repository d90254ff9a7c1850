#include "HostTempo.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>

namespace emra::lv2
{
HostTempo::HostTempo(const LV2_URID_Map& map)
{
    const auto urid = [&map](const char* uri) { return map.map(map.handle, uri); };
    atomSequence = urid(LV2_ATOM__Sequence);
    atomObject = urid(LV2_ATOM__Object);
    atomBlank = urid(LV2_ATOM__Blank);
    atomFloat = urid(LV2_ATOM__Float);
    atomDouble = urid(LV2_ATOM__Double);
    atomInt = urid(LV2_ATOM__Int);
    atomLong = urid(LV2_ATOM__Long);
    timePosition = urid(LV2_TIME__Position);
    timeBeatsPerMinute = urid(LV2_TIME__beatsPerMinute);
}

bool HostTempo::numberOf(const LV2_Atom* atom, double& number) const noexcept
{
    if (atom == nullptr)
        return false;
    if (atom->type == atomFloat && atom->size >= sizeof(float))
        number = ((const LV2_Atom_Float*) atom)->body;
    else if (atom->type == atomDouble && atom->size >= sizeof(double))
        number = ((const LV2_Atom_Double*) atom)->body;
    else if (atom->type == atomInt && atom->size >= sizeof(int32_t))
        number = ((const LV2_Atom_Int*) atom)->body;
    else if (atom->type == atomLong && atom->size >= sizeof(int64_t))
        number = (double) ((const LV2_Atom_Long*) atom)->body;
    else
        return false;
    return std::isfinite(number);
}

void HostTempo::read(const LV2_Atom_Sequence* events) noexcept
{
    if (events == nullptr || events->atom.type != atomSequence)
        return;
    LV2_ATOM_SEQUENCE_FOREACH (events, event)
    {
        if (event->body.type != atomObject && event->body.type != atomBlank)
            continue;
        const auto* object = (const LV2_Atom_Object*) &event->body;
        if (object->body.otype != timePosition)
            continue;
        const LV2_Atom* tempo = nullptr;
        lv2_atom_object_get(object, timeBeatsPerMinute, &tempo, 0);
        if (double number = 0.0; numberOf(tempo, number) && number > 0.0)
            bpm = number;
    }
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostTempo::getPosition() const
{
    PositionInfo info;
    if (bpm > 0.0)
        info.setBpm(bpm);
    return info;
}
} // namespace emra::lv2
