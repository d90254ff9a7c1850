#pragma once
// The X display as a user and a window manager see it: real pointer clicks through the X
// test extension, the size of the window a plug-in put into a host window, and the windows
// and threads there are. The X libraries are opened at run time (libX11, libXtst).

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace validate
{
class XDisplay
{
public:
    XDisplay(); // throws std::runtime_error without a display or the libraries
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The pointer moved to a point of the screen, then a left click where it is.
    void move(int x, int y);
    void click();
    // The bounds of the first child of window (the plug-in's own window in a host window).
    juce::Rectangle<int> firstChildBounds(unsigned long window);
    // How many windows the screen holds, at every depth.
    int windowCount();

private:
    struct Library;
    std::unique_ptr<Library> x;
    void* display = nullptr;
};

// Makes the window-manager atoms (WM_PROTOCOLS and friends) exist on the display, as any
// desktop's window manager or toolkit has made them: JUCE's X11 code looks them up without
// creating them and sets a window property with atom 0 (BadAtom, the process exits) on a bare
// X server. Call before JUCE opens the display; does nothing without one. The connection stays
// open, so the server keeps them.
void internWindowManagerAtoms();

// The names of the process's threads, sorted.
juce::StringArray threadNames();
} // namespace validate
