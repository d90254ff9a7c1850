#pragma once

#include <cstdint>
#include <cstring>

namespace soldra
{
// The last argument and result of a costly function. A smoothed parameter that has
// settled gives a bit-identical argument sample after sample, and with it the same
// result, so the call is skipped without changing a single bit of the output.
struct Memo
{
    template <typename Function>
    float operator()(float argument, Function&& function)
    {
        uint32_t bits;
        std::memcpy(&bits, &argument, sizeof bits);
        if (! valid || bits != lastBits)
        {
            value = function(argument);
            lastBits = bits;
            valid = true;
        }
        return value;
    }

    uint32_t lastBits = 0;
    float value = 0.0f;
    bool valid = false;
};

} // namespace soldra
