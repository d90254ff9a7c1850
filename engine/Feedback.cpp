// The feedback amount: the knob plus the modulation's offset, the valve's gain taken back
// and the flanger's resonance and polarity.

#include "Engine.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace soldra
{
float Engine::feedbackAmount(float feedbackOffset, const ValveDrive& drive) const
{
    const float f = params.feedback + feedbackOffset;
    float gain = f < 0.0f ? 0.0f : f > 1.0f ? 1.18f : 1.18f * f;

    // With the valve in the return path, take back the gain it adds so the repeats
    // keep their length when the drive goes up.
    if (block.tubePath != 1)
    {
        const float t = (params.trim * drive.gh - 1.0f) * params.tubeMix + 1.0f;
        if (t > 1.0f)
            gain = gain / t;
    }

    if (block.mode == 1)
        gain = gain * (1.0f + 0.28f * blockValues.resonance) * block.polarity;
    return gain;
}

} // namespace soldra
