// The LV2 UI's entry point: the editor of the running instance (instance-access), embedded
// in the host's window, telling the host of every parameter change.

#include "EditorWindow.h"
#include "HostControls.h"
#include "MessageLoop.h"
#include "PluginInstance.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace emra::lv2
{
namespace
{
const void* feature(const LV2_Feature* const* features, const char* uri)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// ui:scaleFactor from the host's options, 1 when it gives none.
float scaleFactorOf(const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    if (map == nullptr || options == nullptr)
        return 1.0f;
    const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
    for (auto o = options; o->key != 0; ++o)
        if (o->key == key && o->type == atomFloat && o->size == sizeof(float) && o->value != nullptr)
        {
            float factor;
            std::memcpy(&factor, o->value, sizeof factor);
            if (factor >= 0.25f && factor <= 8.0f)
                return factor;
        }
    return 1.0f;
}

class UiInstance
{
public:
    UiInstance(PluginInstance& plugin, void* parent, LV2UI_Write_Function write, LV2UI_Controller controller,
               const LV2_Feature* const* features)
        : controls(plugin.getProcessor(), plugin.getProcessor().parameterState, plugin.getParameterPorts(), write,
                   controller, static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch))),
          window(std::unique_ptr<juce::AudioProcessorEditor>(plugin.getProcessor().createEditorIfNeeded()), parent,
                 static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize)), scaleFactorOf(features))
    {}

    LV2UI_Widget widget() { return window.widget(); }

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format == 0 && size == sizeof(float) && buffer != nullptr)
        {
            float value;
            std::memcpy(&value, buffer, sizeof value);
            controls.hostPortChanged(port, value);
        }
    }

    int idle()
    {
        loop->runPendingMessages();
        window.idle();
        controls.tellHost();
        return 0;
    }

    int resizedByHost(int width, int height) { return window.resizedByHost(width, height); }

private:
    // First: the host's UI thread is the message thread from here on, until the last
    // editor of the process closes.
    juce::SharedResourcePointer<HostUiLoop> loop;
    HostControls controls;
    EditorWindow window;
};

UiInstance* self(LV2UI_Handle handle) { return static_cast<UiInstance*>(handle); }

const LV2UI_Idle_Interface idleInterface { [](LV2UI_Handle ui) { return self(ui)->idle(); } };

const LV2UI_Resize resizeInterface { nullptr, [](LV2UI_Feature_Handle ui, int width, int height) {
                                        return self(ui)->resizedByHost(width, height);
                                    } };

const LV2UI_Descriptor descriptor {
    uiUri,
    [](const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
       LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
        auto* plugin = static_cast<PluginInstance*>(const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI)));
        void* parent = const_cast<void*>(feature(features, LV2_UI__parent));
        if (plugin == nullptr || parent == nullptr || write == nullptr)
            return nullptr;
        auto* ui = new UiInstance(*plugin, parent, write, controller, features);
        *widget = ui->widget();
        return ui;
    },
    [](LV2UI_Handle ui) {
        // The editor goes while this thread is still the message thread.
        delete self(ui);
    },
    [](LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        self(ui)->portEvent(port, size, format, buffer);
    },
    [](const char* uri) -> const void* {
        if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp(uri, LV2_UI__resize) == 0)
            return &resizeInterface;
        return nullptr;
    },
};
} // namespace
} // namespace emra::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &emra::lv2::descriptor : nullptr;
}
