// vst3-setup-rates: a minimal VST3 host that loads a built .vst3 bundle, asks its audio
// processor to set up for each sample rate given on the command line and, where the setup
// is accepted, activates it and processes a short burst. Prints one line a rate:
// "RATE refused", or "RATE accepted" and what the burst gave: "audible", "silent",
// "non-finite" or "not processed".
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
int fail(const char* what)
{
    std::fprintf(stderr, "vst3-setup-rates: %s\n", what);
    return 1;
}

// Processes one block of a burst through the activated processor: "audible", "silent",
// "non-finite" (any output sample), or "not processed".
const char* processBurst(Vst::IAudioProcessor& processor, int frames)
{
    std::vector<float> left((size_t) frames), right((size_t) frames), cv((size_t) frames, 0.0f);
    std::vector<float> outLeft((size_t) frames, NAN), outRight((size_t) frames, NAN);
    for (int i = 0; i < frames; ++i)
        left[(size_t) i] = right[(size_t) i] = i < 64 ? 0.8f : 0.0f;
    float* mainIn[] = { left.data(), right.data() };
    float* sideIn[] = { cv.data() };
    float* mainOut[] = { outLeft.data(), outRight.data() };
    Vst::AudioBusBuffers inputs[2] = {}, output = {};
    inputs[0].numChannels = 2;
    inputs[0].channelBuffers32 = mainIn;
    inputs[1].numChannels = 1;
    inputs[1].channelBuffers32 = sideIn;
    output.numChannels = 2;
    output.channelBuffers32 = mainOut;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = 2;
    data.inputs = inputs;
    data.numOutputs = 1;
    data.outputs = &output;
    if (processor.process(data) != kResultOk)
        return "not processed";
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        if (! std::isfinite(outLeft[(size_t) i]) || ! std::isfinite(outRight[(size_t) i]))
            return "non-finite";
        peak = std::max({ peak, std::abs(outLeft[(size_t) i]), std::abs(outRight[(size_t) i]) });
    }
    return peak > 1.0e-3f ? "audible" : "silent";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return fail("usage: vst3-setup-rates BUNDLE.vst3 RATE...");
    const std::string bundle = argv[1];
    const std::string name =
        bundle.substr(bundle.find_last_of('/') + 1, bundle.rfind(".vst3") - bundle.find_last_of('/') - 1);
    const std::string library = bundle + "/Contents/x86_64-linux/" + name + ".so";
    void* module = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail(::dlerror());

    using Entry = bool (*)(void*);
    using Exit = bool (*)();
    using Factory = IPluginFactory* (*) ();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "ModuleEntry"));
    const auto exit = reinterpret_cast<Exit>(::dlsym(module, "ModuleExit"));
    const auto getFactory = reinterpret_cast<Factory>(::dlsym(module, "GetPluginFactory"));
    if (entry == nullptr || exit == nullptr || getFactory == nullptr || ! entry(module))
        return fail("the module has no VST3 entry points");

    IPluginFactory* factory = getFactory();
    if (factory == nullptr)
        return fail("no plug-in factory");
    Vst::IComponent* component = nullptr;
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;
        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            factory->createInstance(info.cid, reinterpret_cast<FIDString>(Vst::IComponent_iid),
                                    reinterpret_cast<void**>(&component));
    }
    if (component == nullptr || component->initialize(nullptr) != kResultOk)
        return fail("cannot create the audio component");
    Vst::IAudioProcessor* processor = nullptr;
    if (component->queryInterface(Vst::IAudioProcessor_iid, reinterpret_cast<void**>(&processor)) != kResultOk)
        return fail("the component is no audio processor");

    // The main buses carry the audio; the side-chain stays off, as a host leaves it.
    component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);

    constexpr int frames = 512;
    for (int a = 2; a < argc; ++a)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, frames, std::strtod(argv[a], nullptr) };
        if (processor->setupProcessing(setup) != kResultOk)
        {
            std::printf("%s refused\n", argv[a]);
            continue;
        }
        component->setActive(true);
        processor->setProcessing(true);
        const char* outcome = processBurst(*processor, frames);
        processor->setProcessing(false);
        component->setActive(false);
        std::printf("%s accepted %s\n", argv[a], outcome);
    }
    std::fflush(stdout);

    processor->release();
    component->terminate();
    component->release();
    factory->release();
    exit();
    return 0;
}
