// The valve stage: a biased, level-dependent tanh/atan saturation run at four times
// the sample rate on an interpolated input, smoothed, DC-blocked and mixed back with
// the clean signal.

#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace oracle
{
ValveDrive Engine::valveDrive(float driveOffset) const
{
    const float d = std::clamp(params.overdrive + driveOffset, 0.0f, 1.0f);
    ValveDrive drive;
    drive.g = 1.0f + 8.0f * d;
    drive.h = 1.0f + 2.0f * d;
    drive.gh = drive.g * drive.h;
    drive.b0 = params.bias + 0.1f * d;
    return drive;
}

float Engine::valveStage(TubeState& s, float x, const ValveDrive& drive) const
{
    const float dx = x - s.lastInput;
    const float ke = 30.0f / sampleRate;
    float acc = 0.0f;
    for (int j = 1; j <= 4; ++j)
    {
        const float u = s.lastInput + dx * (float) j / 4.0f;
        s.envelope += (std::fabs(u) - s.envelope) * ke;
        // The louder the signal, the lower the bias and (with warmth) the drive.
        const float bj = drive.b0 - 0.08f * s.envelope;
        const float v = std::tanh(u * drive.g / (1.0f + 2.0f * params.warmth * s.envelope) + bj) - std::tanh(bj);
        const float a = std::atan(drive.h * v);
        s.stage1 += ((1.0f - 0.12f * v) * a - s.stage1) * 0.42f;
        s.stage2 += (s.stage1 - s.stage2) * 0.45f;
        acc += 0.25f * s.stage2;
    }
    s.lastInput = x;

    s.dcState += (acc - s.dcState) * 45.0f / sampleRate;
    const float tube = acc - s.dcState;
    return x + (tube * params.trim - x) * params.tubeMix;
}

} // namespace oracle
