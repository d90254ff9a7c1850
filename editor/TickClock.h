#pragma once
// Ticks on a fixed grid of periods however the timer that asks is driven. A host that runs
// the editor's timers from its own idle calls (jalv: 30 a second) delivers a 40 ms timer only
// on every second call; asked more often, the clock still ticks 25 times a second, at the
// first call on or after each point of its grid. A late call (a busy host) is made up by the
// next call, once: the clock never owes more than one tick.

namespace emra
{
class TickClock
{
public:
    explicit TickClock(double periodMs) : period(periodMs) {}

    bool due(double nowMs)
    {
        if (started && nowMs < next)
            return false;
        next = started && nowMs < next + 2.0 * period ? next + period : nowMs + period;
        started = true;
        return true;
    }

private:
    double period;
    double next = 0.0;
    bool started = false;
};
} // namespace emra
