#pragma once
// A real top-level window (the editor on the desktop, an error box, the framework's file
// dialog) on a bare Xvfb draws X errors: JUCE reads a window's WM_STATE, which only a window
// manager creates. A host owns the X error handler and keeps going on them; a test binary
// has none, so Xlib's default would end the run on the first one.
#include <dlfcn.h>

namespace support
{
inline void ignoreXErrorsLikeAHost()
{
    using Handler = int (*)(void*, void*);
    static void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (xlib == nullptr)
        return;
    if (auto* setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetErrorHandler")))
        setHandler([](void*, void*) { return 0; });
}
} // namespace support
