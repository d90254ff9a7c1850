#include "Engine.h"

namespace soldra
{
Engine::Engine() = default;

void Engine::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& b : buffers)
        b.assign((size_t) (int) (newSampleRate * 0.3f) + 8, 0.0f);
    paramsReady = false;
}

void Engine::process(const BlockValues& values, const BlockIO& io, EditorFeed& feed)
{
    blockValues = values;
    feed.cvConnected.store(io.cv != nullptr);
    for (int i = 0; i < io.numSamples; ++i)
    {
        const float l = io.numInputChannels > 0 ? io.input[0][i] : 0.0f;
        const float r = io.numInputChannels > 0 ? io.input[io.numInputChannels - 1][i] : 0.0f;
        if (io.numOutputChannels == 1)
            io.output[0][i] = (l + r) * 0.5f;
        else if (io.numOutputChannels > 1)
        {
            io.output[0][i] = l;
            io.output[1][i] = r;
        }
    }
}

} // namespace soldra
