// The colour filters' coefficient, worked out in the control pass.

#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace soldra
{
float Engine::colourCoefficient(float colourOffset) const { return colourCoefficient(colourOffset, colourCoefficientMemo); }

// A function of the colour alone, so a colour that holds still reuses it.
float Engine::colourCoefficient(float colourOffset, Memo& memo) const
{
    const float col = std::clamp(params.colour + colourOffset, 0.0f, 1.0f);
    return memo(col, [this](float c) {
        if (c > 0.995f)
            return 1.0f; // fully open: the filter passes its input unchanged
        const float fc = 18.0f * std::pow(1200.0f, c);
        return 1.0f - std::exp(-6.28318530718f * std::min(fc / sampleRate, 0.45f));
    });
}

} // namespace soldra
