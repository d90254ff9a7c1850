#pragma once
// The engine's stages as the tests look at them: soldra::Engine keeps them private and
// names this probe its friend, so only tests reach in.

#include "engine/Engine.h"

#include <utility>
#include <vector>

namespace soldra
{
struct EngineProbe
{
    Engine& engine;

    BlockValues& blockValues() const { return engine.blockValues; }
    ParamSnapshot& params() const { return engine.params; }
    BlockSwitches& block() const { return engine.block; }
    Glide& glide() const { return engine.glide; }
    ControlPass& controlPass() const { return engine.controlPass; }
    ChannelState (&channels() const)[2] { return engine.channels; }
    ValveBank& valves() const { return engine.valves; }
    WetPaths& paths() const { return engine.paths; }
    vec::LaneWidth laneWidth() const { return engine.laneWidth; }

    // Channel c's modulation at the gliding parameters, "CV In" at cv.
    ChannelModulation channelModulation(int c, float cv) const
    {
        return engine.controlPass.channelModulation(engine.params, c, cv);
    }

    // Both rings' newest values through their tanh, as the next tap would have them.
    void saturatePending() const { engine.saturatePending(); }

    // Sets one valve's envelope, to light the glow without audio.
    void setValveEnvelope(int lane, float value) const { engine.valves.envelope[lane] = value; }

    // A ring holding `values`, the next write going to `nextWrite`.
    static BbdRing ringHolding(std::vector<float> values, int nextWrite)
    {
        BbdRing ring;
        ring.buffer = std::move(values);
        ring.writeIndex = nextWrite;
        return ring;
    }
};
} // namespace soldra
