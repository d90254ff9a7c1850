#pragma once
// The steps of a sample around the line that both audio schedules run, on the states
// handed in (the staged loop hands in copies it keeps in registers): the line's input,
// and everything after the valves.

#include "ControlPass.h"
#include "LineSampling.h"
#include "OutputMix.h"
#include "WetPaths.h"
#include "ValveBank.h"
#include "VectorMath.h"

namespace soldra::lineSteps
{
// Both channels' line input: the input stage's output and the previous sample's returns
// (crossed if so set) through the feedback gain, clocked; the values before their tanh.
inline vec::Lanes lineInput(LineSampling& sampling, const WetPaths& paths, vec::Lanes driven, const SampleControl& s,
                            bool cross)
{
    const vec::Lanes returned = paths.returned();
    const vec::Lanes source = cross ? __builtin_shufflevector(returned, returned, 1, 0, 2, 3) : returned;
    const vec::Lanes w = driven + vec::pair(s.feedbackGain) * source;
    return sampling.sample(w, vec::pair(s.clockA), vec::pair(s.clockStep), vec::pair(s.noise));
}

// After the valves: the return and output paths, the mix and its statistics.
inline StereoOut wetOutput(WetPaths& paths, OutputMix& mix, vec::Lanes valveOut, vec::Lanes dry, const SampleControl& s)
{
    const vec::Lanes colour = vec::pair(s.colour);
    const vec::Lanes wet = paths.process(valveOut, __builtin_shufflevector(colour, colour, 0, 1, 0, 1));
    const vec::Lanes out = mix.mix(wet[ValveBank::outputLane], wet[ValveBank::outputLane + 1], dry, s.width, s.dryWet,
                                   vec::pair(s.mixOffset), s.output);
    mix.measure(out);
    return { out[0], out[1] };
}

} // namespace soldra::lineSteps
