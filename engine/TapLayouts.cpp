#include "TapLayouts.h"

#include "ControlPass.h"

namespace soldra
{
TapLayouts::ByTap TapLayouts::tapByTap(const SampleControl* control, int n)
{
    if (! byTap)
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < ensemble::taps; ++k)
                    delays[c][k][i] = control[i].tapDelays[c][k / 4][k % 4];
    byTap = true;
    return delays;
}

// The spare lanes take the channel's delay, as the control pass leaves them.
void TapLayouts::sampleBySample(SampleControl* control, int n)
{
    if (! byTap)
        return;
    byTap = false;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float(*t)[chunkSize] = delays[c];
            const float d = control[i].delay[c];
            control[i].tapDelays[c][0] = vec::Lanes { t[0][i], t[1][i], t[2][i], t[3][i] };
            control[i].tapDelays[c][1] = vec::Lanes { t[4][i], t[5][i], d, d };
        }
}
} // namespace soldra
