#pragma once
// A small host for engine tests: prepares the engine and its feed like the processor
// does and renders buffers in place, in blocks, the way a host hands them over.

#include "engine/Engine.h"
#include "support/EngineProbe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace soldra::test
{
using Buffer = std::vector<float>;

inline Buffer sine(int n, float freq, float rate, float amp)
{
    Buffer b((size_t) n);
    for (int i = 0; i < n; ++i)
        b[(size_t) i] = amp * std::sin(6.28318530718f * freq * (float) i / rate);
    return b;
}

inline Buffer impulse(int n, float amp = 0.5f)
{
    Buffer b((size_t) n, 0.0f);
    b[0] = amp;
    return b;
}

// Largest magnitude of b[from, to); to = 0 means the end.
inline float peak(const Buffer& b, size_t from = 0, size_t to = 0)
{
    const auto end = to == 0 || to > b.size() ? b.end() : b.begin() + (std::ptrdiff_t) to;
    float p = 0.0f;
    for (auto it = b.begin() + (std::ptrdiff_t) std::min(from, b.size()); it < end; ++it)
        p = std::max(p, std::fabs(*it));
    return p;
}

// Values with no modulation, no feedback, a clean wet path and a transparent mix
// stage: a neutral starting point that tests switch single features on from.
inline BlockValues neutral()
{
    BlockValues v = BlockValues::defaults();
    v.feedback = 0.0f;
    v.cvLevel = 0.0f;
    v.amount = 0.0f;
    v.imperfection = 0.0f;
    v.tubeMix = 0.0f;
    v.colour = 1.0f;
    v.dryWet = 1.0f;
    v.output = 1.0f;
    v.inLevel = 0.25f; // x 1.6 = 0.4: quiet input stays clean
    v.width = 1.0f;
    return v;
}

struct Rig
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<EditorFeed> feed = std::make_unique<EditorFeed>();
    float rate = 48000.0f;

    explicit Rig(float sampleRate = 48000.0f, const Engine::Options& options = {}) { prepare(sampleRate, options); }

    EngineProbe probe() const { return { *engine }; }

    void prepare(float sampleRate, const Engine::Options& options = {})
    {
        rate = sampleRate;
        feed->audioScope.reset(std::max(1, (int) std::round(sampleRate * 0.048 / 256.0)));
        feed->modScope.reset(std::max(1, (int) std::round(2.0 * sampleRate / 256.0)));
        engine->prepare(sampleRate, options);
    }

    // Stereo in, stereo out, in place. cv (when given) is the "CV In" channel.
    void run(const BlockValues& v, Buffer& left, Buffer& right, int blockSize = 64, const Buffer* cv = nullptr,
             float bpm = 120.0f)
    {
        const int n = (int) left.size();
        for (int start = 0; start < n || (n == 0 && start == 0); start += std::max(blockSize, 1))
        {
            const int len = std::min(blockSize, n - start);
            const float* in[2] = { left.data() + start, right.data() + start };
            float* out[2] = { left.data() + start, right.data() + start };
            BlockIO io;
            io.input = in;
            io.numInputChannels = 2;
            io.cv = cv != nullptr ? cv->data() + start : nullptr;
            io.output = out;
            io.numOutputChannels = 2;
            io.numSamples = len;
            io.bpm = bpm;
            engine->process(v, io, *feed);
            if (n == 0)
                break;
        }
    }

    // Renders n samples of a stereo pair and returns {left, right}.
    std::pair<Buffer, Buffer> render(const BlockValues& v, Buffer left, Buffer right, int blockSize = 64)
    {
        run(v, left, right, blockSize);
        return { std::move(left), std::move(right) };
    }

    // One sample at a time, so tests can look at the engine state after each sample.
    template <typename Visit>
    void stepSamples(const BlockValues& v, int n, float inL, float inR, Visit&& visit, float bpm = 120.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            Buffer l { inL }, r { inR };
            run(v, l, r, 1, nullptr, bpm);
            visit(i, l[0], r[0]);
        }
    }
};

} // namespace soldra::test
