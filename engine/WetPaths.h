#pragma once
// After the valves: each channel's return path, whose value the next sample feeds back,
// and its output path, through the colour filters where they are placed.

#include "Parameters.h"
#include "VectorMath.h"

namespace soldra
{
// Both channels' two colour filters and the returns they keep for the next sample, side
// by side in the valves' lanes: the return paths in lanes 0 and 1, the output paths in
// lanes 2 and 3 (ValveBank::returnLane, outputLane). Each lane computes what that path's
// scalar expressions compute; a choice is a select of the same two values.
class WetPaths
{
public:
    // The block's filter placement and whether the right channel's output is inverted.
    void place(PathPlacement filterPath, bool invertRight)
    {
        const int returns = filterPath != PathPlacement::outputOnly ? -1 : 0;
        const int outputs = filterPath != PathPlacement::returnOnly ? -1 : 0;
        filtered = vec::LaneInts { returns, returns, outputs, outputs };
        inverted = vec::LaneInts { 0, 0, 0, invertRight ? signBit : 0 };
    }

    // One sample of the four valves' outputs through the colour filters (where placed) with
    // each lane's coefficient, the returns limited. Returns the two channels' wet signals in
    // lanes 2 and 3.
    vec::Lanes process(vec::Lanes valveOut, vec::Lanes colour)
    {
        filters += (valveOut - filters) * colour;
        const vec::Lanes placed = vec::select(filtered, filters, valveOut);
        returns = limitReturn(placed);                          // lanes 0 and 1 are kept
        return (vec::Lanes)((vec::LaneInts) placed ^ inverted); // negated: its sign flipped
    }

    // The previous sample's returns, channel c in lane c.
    vec::Lanes returned() const { return returns; }
    float returned(int c) const { return returns[c]; }

    // std::clamp(r, -1, 1) lane by lane.
    static vec::Lanes limitReturn(vec::Lanes r) { return vec::clamp(r, -1.0f, 1.0f); }

private:
    static constexpr int signBit = -0x7fffffff - 1;
    vec::Lanes filters {};
    vec::Lanes returns {}; // lanes 0 and 1 in [-1, 1]
    vec::LaneInts filtered { -1, -1, -1, -1 }, inverted {};
};

} // namespace soldra
