#include "EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace emra::lv2
{
EditorWindow::EditorWindow(std::unique_ptr<juce::AudioProcessorEditor> e, void* parent, const LV2UI_Resize* resize,
                           float scaleFactor)
    : editor(std::move(e)), hostResize(resize), display(XOpenDisplay(nullptr))
{
    setOpaque(true);
    setBroughtToFrontOnMouseClick(true);
    addAndMakeVisible(*editor);
    setSize(editor->getWidth(), editor->getHeight());
    setVisible(false);
    addToDesktop(0, parent);
    editor->addComponentListener(this);
    setVisible(true);
    editor->setScaleFactor(scaleFactor);
    askHostForEditorSize();
}

EditorWindow::~EditorWindow()
{
    editor->removeComponentListener(this);
    editor.reset();
    removeFromDesktop();
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

int EditorWindow::resizedByHost(int width, int height)
{
    const juce::ScopedValueSetter<bool> forHost(resizingForHost, true);
    setSize(width, height);
    return 0;
}

void EditorWindow::idle()
{
    if (idlesUntilHintsRelax > 0 && --idlesUntilHintsRelax == 0)
        relaxSizeHints();
}

void EditorWindow::resized()
{
    const juce::ScopedValueSetter<bool> forHost(resizingForHost, true);
    const auto area = editor->getLocalArea(this, getLocalBounds());
    editor->setBoundsConstrained({ area.getWidth(), area.getHeight() });
}

void EditorWindow::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (wasResized && ! resizingForHost)
        askHostForEditorSize();
}

void EditorWindow::askHostForEditorSize()
{
    const auto size = getLocalArea(editor.get(), editor->getLocalBounds());
    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
    {
        setSizeHints(size.getBottomRight(), size.getBottomRight());
        idlesUntilHintsRelax = 3;
        hostResize->ui_resize(hostResize->handle, size.getWidth(), size.getHeight());
    }
    setSize(size.getWidth(), size.getHeight());
    repaint();
}

void EditorWindow::setSizeHints(juce::Point<int> smallest, juce::Point<int> largest)
{
    auto* peer = getPeer();
    if (peer == nullptr || display == nullptr)
        return;
    const auto factor = peer->getPlatformScaleFactor();
    const auto physical = [factor](int size) { return juce::jlimit(1, 32767, juce::roundToInt(factor * size)); };
    if (XSizeHints* hints = XAllocSizeHints())
    {
        hints->min_width = physical(smallest.x);
        hints->min_height = physical(smallest.y);
        hints->max_width = physical(largest.x);
        hints->max_height = physical(largest.y);
        hints->flags = PMinSize | PMaxSize;
        auto* x = static_cast<Display*>(display);
        XSetWMNormalHints(x, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), hints);
        XFree(hints);
        // The host reads the hints on its own connection: they must reach the server first.
        XSync(x, False);
    }
}

void EditorWindow::relaxSizeHints()
{
    auto* limits = editor->getConstrainer();
    if (limits == nullptr)
        return;
    setSizeHints({ limits->getMinimumWidth(), limits->getMinimumHeight() },
                 { limits->getMaximumWidth(), limits->getMaximumHeight() });
    // GTK reads the hints again only on a resize request.
    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize(hostResize->handle, getWidth(), getHeight());
}
} // namespace emra::lv2
