// editor (on an X display): opened and closed many times while the audio thread processes and
// automates; resized through a set of sizes, the plug-in's window following each; a click on
// the panel (the FLANGER or DELAY tab) reaches the processor; and once the editor is closed
// and the instance released, nothing of the plug-in is left running: no thread, no window.
#include "Checks.h"
#include "EditorClicks.h"
#include "Render.h"

#include <cmath>
#include <map>

namespace validate
{
namespace
{
constexpr double rate = 48000.0;
constexpr int designWidth = 1290, designHeight = 780; // the panel's own drawing space

std::unique_ptr<juce::AudioProcessorEditor> openEditor(juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    expect(editor != nullptr, "the plug-in gives no editor");
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    return editor;
}

unsigned long windowOf(juce::Component& editor)
{
    auto* peer = editor.getPeer();
    expect(peer != nullptr, "the editor has no window");
    return (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : parametersOf(instance))
        if (p->getName(1024) == name)
            return p;
    failCheck("no parameter \"" + name + "\"");
}

// Waits (the message loop running) until done() holds, at most two seconds.
template <typename Condition>
bool waitFor(Condition done)
{
    for (int i = 0; i < 100 && ! done(); ++i)
        pumpMessages(20);
    return done();
}

// A click on a mode tab that is not chosen yet: it must reach the processor as "Effect Mode".
void clickReachesProcessor(Context& context, juce::AudioPluginInstance& instance, juce::AudioProcessorEditor& editor,
                           XDisplay& x)
{
    auto* mode = parameterNamed(instance, "Effect Mode");
    const bool flanger = mode->getValue() < 0.25f;
    const float target = flanger ? 0.5f : 0.0f;
    // The tabs DELAY, FLANGER, ENSEMBLE at (24, 193 + 28 i), 214 x 24, in the panel's space,
    // which the window shows scaled and centred.
    const int tab = flanger ? 1 : 0;
    const float scale = std::min(editor.getWidth() / (float) designWidth, editor.getHeight() / (float) designHeight);
    const float left = (editor.getWidth() - designWidth * scale) / 2,
                top = (editor.getHeight() - designHeight * scale) / 2;
    const auto point = editor.localPointToGlobal(juce::Point<int>(
        juce::roundToInt(left + (24 + 107) * scale), juce::roundToInt(top + (193 + 28 * tab + 12) * scale)));
    x.move(point.x, point.y);
    pumpMessages(150); // the pointer's arrival seen before the press, as a hand gives it
    x.click();
    expect(waitFor([&] { return std::abs(mode->getValue() - target) < 1.0e-6f; }),
           "a click on the " + juce::String(flanger ? "FLANGER" : "DELAY") + " tab at " + point.toString()
               + " left the host's Effect Mode at " + juce::String(mode->getValue()));

    // The processor has it a moment later (the audio thread runs): its saved state gives a
    // new instance the same mode.
    pumpMessages(300);
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    auto check = context.host.create();
    check->setStateInformation(state.getData(), (int) state.getSize());
    pumpMessages(20);
    const float restored = parameterNamed(*check, "Effect Mode")->getValue();
    expect(std::abs(restored - target) < 1.0e-6f, "the click changed the host's value, but the processor's state holds "
                                                  "Effect Mode "
                                                      + juce::String(restored));
    context.notes.add("a click on the " + juce::String(flanger ? "FLANGER" : "DELAY") + " tab reached the processor");
}

void resizeThroughSizes(Context& context, juce::AudioProcessorEditor& editor, XDisplay& x)
{
    const juce::Point<int> sizes[] = { { 1290, 780 }, { 645, 390 }, { 1935, 1170 }, { 900, 544 },
                                       { 1000, 500 }, { 700, 700 }, { 1290, 780 } };
    for (auto size : sizes)
    {
        editor.setSize(size.x, size.y);
        const auto wanted = editor.getLocalBounds();
        const bool followed = waitFor([&] {
            return x.firstChildBounds(windowOf(editor)).getWidth() == wanted.getWidth()
                   && x.firstChildBounds(windowOf(editor)).getHeight() == wanted.getHeight();
        });
        expect(followed, "the editor set to " + wanted.toString() + ": the plug-in's window is "
                             + x.firstChildBounds(windowOf(editor)).toString() + " (asked " + size.toString() + ")");
    }
    context.notes.add("resized through " + juce::String((int) std::size(sizes))
                      + " sizes, the plug-in's window following");
}
} // namespace

void editorCheck(Context& context)
{
    expect(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty(),
           "no X display: the editor check needs one (DISPLAY)");
    XDisplay x;
    // What there is before an instance: the format's own threads, the screen's windows.
    {
        auto warm = context.host.create();
        std::unique_ptr<juce::AudioProcessorEditor> e(warm->createEditorIfNeeded());
        e.reset();
        warm.reset();
        pumpMessages(300);
    }
    const auto threadsBefore = threadNames();
    const int windowsBefore = x.windowCount();

    bool finite = true;
    AudioThreadCalls calls;
    {
        auto instance = context.host.create();
        prepare(*instance, rate, 256);
        const auto parameters = parametersOf(*instance);
        auto* mode = parameterNamed(*instance, "Effect Mode");
        // Nor the host's program (VST3): choosing one loads a preset, which sets the mode.
        juce::AudioProcessorParameter* program = nullptr;
        for (auto* p : parameters)
            if (p->getName(1024) == "Program")
                program = p;
        AudioThread audio(*instance, [&](std::mt19937& random) {
            auto* p = parameters[(int) (random() % (unsigned) parameters.size())];
            if (p != mode && p != program)
                p->setValue(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
        });
        constexpr int openings = 10;
        for (int i = 0; i < openings; ++i)
        {
            auto editor = openEditor(*instance);
            pumpMessages(50 + context.below(150));
            expect(editor->getWidth() > 0 && editor->getHeight() > 0, "the editor opened with no size");
            editor.reset();
            pumpMessages(context.below(50));
        }
        context.notes.add("opened and closed " + juce::String(openings) + " times while audio ran under automation");

        auto editor = openEditor(*instance);
        pumpMessages(200);
        resizeThroughSizes(context, *editor, x);
        clickReachesProcessor(context, *instance, *editor, x);
        editor.reset();
        pumpMessages(50);
        audio.stop();
        finite = audio.finite();
        calls = audio.calls();
        instance->releaseResources();
    }

    // Released: within two seconds no thread and no window of the plug-in is left.
    const bool gone = waitFor([&] { return threadNames() == threadsBefore && x.windowCount() == windowsBefore; });
    if (! gone)
    {
        std::map<juce::String, int> extra;
        for (const auto& name : threadNames())
            ++extra[name];
        for (const auto& name : threadsBefore)
            --extra[name];
        juce::StringArray left;
        for (const auto& [name, count] : extra)
            if (count > 0)
                left.add(juce::String(count) + " x \"" + name + "\"");
        failCheck("after release " + juce::String(x.windowCount() - windowsBefore) + " more windows and "
                  + juce::String(threadNames().size() - threadsBefore.size())
                  + " more threads are left: " + left.joinIntoString(", "));
    }
    context.notes.add("after release: no thread, no window left");
    expect(finite, "non-finite output while the editor opened and closed");
    expect(describeCalls(calls).isEmpty(), describeCalls(calls) + " in process with the editor open");
}
} // namespace validate
