#pragma once
// The built LV2 bundle's shared object, instantiated as a minimal host does it (the URID
// map, a bounded block length and the options it asks for) and reached through the
// standard state interface: restore() takes the value a host stored under the state key
// "<plug-in URI>:StateString" (an atom:String), save() gives it back; connect() and run()
// play audio through it. For the LV2 restore fuzz target and the wrapper tests; plain C++
// with dlopen, no framework.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lv2host
{
class Instance
{
public:
    // The first plug-in of the bundle folder's binary (named in its manifest.ttl) at 48 kHz,
    // or nothing when any step fails.
    static std::unique_ptr<Instance> open(const std::string& bundle)
    {
        std::unique_ptr<Instance> self(new Instance());
        return self->load(bundle) ? std::move(self) : nullptr;
    }

    ~Instance()
    {
        if (handle != nullptr)
            descriptor->cleanup(handle);
        // The library stays loaded: its framework keeps threads and statics for the process.
    }

    // The host's restore with `size` bytes of text under the state key; the status returned.
    LV2_State_Status restore(const void* text, size_t size)
    {
        value.assign(static_cast<const char*>(text), size);
        return state->restore(handle, &Instance::retrieve, this, 0, nullptr);
    }

    // Audio as a host runs it: its ports connected, activated, then blocks.
    void connect(uint32_t port, void* data) { descriptor->connect_port(handle, port, data); }
    void activate()
    {
        if (descriptor->activate != nullptr)
            descriptor->activate(handle);
    }
    void run(uint32_t samples) { descriptor->run(handle, samples); }

    // What the plug-in stores under its state key (empty when it stores nothing there).
    std::string save()
    {
        saved.clear();
        state->save(handle, &Instance::store, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return saved;
    }

private:
    Instance() = default;

    bool load(const std::string& bundle)
    {
        std::ifstream manifest(bundle + "/manifest.ttl");
        std::stringstream text;
        text << manifest.rdbuf();
        const std::string ttl = text.str();
        const auto at = ttl.find("lv2:binary <");
        if (at == std::string::npos)
            return false;
        const auto from = at + std::strlen("lv2:binary <");
        const std::string binary = bundle + "/" + ttl.substr(from, ttl.find('>', from) - from);
        library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
        descriptor = entry != nullptr ? entry(0) : nullptr;
        if (descriptor == nullptr)
            return false;
        stateKey = std::string(descriptor->URI) + ":StateString";

        options[0] = { LV2_OPTIONS_INSTANCE, 0,        map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                       map(LV2_ATOM__Int),   &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0,        map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t),
                       map(LV2_ATOM__Int),   &minBlock };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
        handle = descriptor->instantiate(descriptor, 48000.0, (bundle + "/").c_str(), features);
        if (handle == nullptr || descriptor->extension_data == nullptr)
            return false;
        state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        return state != nullptr && state->restore != nullptr && state->save != nullptr;
    }

    LV2_URID map(const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back(uri);
        return (LV2_URID) uris.size();
    }

    static LV2_URID mapUri(LV2_URID_Map_Handle self, const char* uri) { return static_cast<Instance*>(self)->map(uri); }

    static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto* self = static_cast<Instance*>(h);
        if (key != self->map(self->stateKey.c_str()))
            return nullptr;
        *size = self->value.size() + 1; // with its closing zero, as hosts store an atom:String
        *type = self->map(LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self->value.data();
    }

    static LV2_State_Status store(LV2_State_Handle h, uint32_t key, const void* data, size_t size, uint32_t, uint32_t)
    {
        auto* self = static_cast<Instance*>(h);
        if (key == self->map(self->stateKey.c_str()))
        {
            self->saved.assign(static_cast<const char*>(data), size);
            // An atom:String's size counts its closing zero.
            if (! self->saved.empty() && self->saved.back() == '\0')
                self->saved.pop_back();
        }
        return LV2_STATE_SUCCESS;
    }

    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    std::string stateKey, value, saved;
    std::vector<std::string> uris;
    int32_t maxBlock = 4096, minBlock = 1;
    LV2_URID_Map uridMap { this, &Instance::mapUri };
    LV2_Options_Option options[3] {};
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
};
} // namespace lv2host
