// The line's tap in the sample-by-sample schedule: the ring's one (or six) taps read
// right after the sample's write, its pending writes saturated first where a tap may
// reach them (BbdRing.h).

#include "Engine.h"
#include "VectorMath.h"

namespace soldra
{
float Engine::lineOutput(ChannelState& ch, const SampleControl& s, int c)
{
    BbdRing& ring = ch.ring;
    if (block.mode != 2)
    {
        if (! tapClearsNewest(s.delay[c], ring.pending()))
            saturatePending();
        return ring.readTap(s.delay[c]);
    }

    using vec::Lanes;
    const Lanes* delays = s.tapDelays[c];
    const float reach = tapReach(ring.pending());
    const Lanes reaches = { reach, reach, reach, reach };
    const vec::LaneInts spareLanes = { 0, 0, -1, -1 };
    if (! vec::allSet((delays[0] > reaches) & ((delays[1] > reaches) | spareLanes)))
        saturatePending();
    return ring.ensembleTap(ring.position(), delays, laneWidth);
}

} // namespace soldra
