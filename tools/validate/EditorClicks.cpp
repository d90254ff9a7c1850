#include "EditorClicks.h"

#include <dlfcn.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace validate
{
struct XDisplay::Library
{
    using Window = unsigned long;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

    template <typename F>
    F get(void* library, const char* name)
    {
        auto f = library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
        if (f == nullptr)
            throw std::runtime_error(std::string("the X libraries lack ") + name + " (libX11, libXtst)");
        return f;
    }

    void* (*openDisplay)(const char*) = get<void* (*) (const char*)>(x11, "XOpenDisplay");
    int (*closeDisplay)(void*) = get<int (*)(void*)>(x11, "XCloseDisplay");
    Window (*rootWindow)(void*) = get<Window (*)(void*)>(x11, "XDefaultRootWindow");
    int (*queryTree)(void*, Window, Window*, Window*, Window**,
                     unsigned*) = get<int (*)(void*, Window, Window*, Window*, Window**, unsigned*)>(x11, "XQueryTree");
    int (*getGeometry)(void*, Window, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*) =
        get<int (*)(void*, Window, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*)>(x11,
                                                                                                     "XGetGeometry");
    int (*free)(void*) = get<int (*)(void*)>(x11, "XFree");
    int (*sync)(void*, int) = get<int (*)(void*, int)>(x11, "XSync");
    int (*fakeMotion)(void*, int, int, int,
                      unsigned long) = get<int (*)(void*, int, int, int, unsigned long)>(xtst, "XTestFakeMotionEvent");
    int (*fakeButton)(void*, unsigned, int,
                      unsigned long) = get<int (*)(void*, unsigned, int, unsigned long)>(xtst, "XTestFakeButtonEvent");

    ~Library()
    {
        if (xtst != nullptr)
            dlclose(xtst);
        if (x11 != nullptr)
            dlclose(x11);
    }
};

XDisplay::XDisplay() : x(std::make_unique<Library>())
{
    display = x->openDisplay(nullptr);
    if (display == nullptr)
        throw std::runtime_error("no X display (DISPLAY) to open");
}

XDisplay::~XDisplay() { x->closeDisplay(display); }

void XDisplay::move(int px, int py)
{
    x->fakeMotion(display, -1, px, py, 0);
    x->sync(display, 0);
}

void XDisplay::click()
{
    x->fakeButton(display, 1, 1, 0);
    x->sync(display, 0);
    x->fakeButton(display, 1, 0, 0);
    x->sync(display, 0);
}

juce::Rectangle<int> XDisplay::firstChildBounds(unsigned long window)
{
    Library::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    juce::Rectangle<int> bounds;
    if (x->queryTree(display, window, &root, &parent, &children, &count) != 0 && count > 0)
    {
        int cx = 0, cy = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (x->getGeometry(display, children[0], &root, &cx, &cy, &w, &h, &border, &depth) != 0)
            bounds = { cx, cy, (int) w, (int) h };
    }
    if (children != nullptr)
        x->free(children);
    return bounds;
}

int XDisplay::windowCount()
{
    int total = 0;
    std::function<void(Library::Window)> visit = [&](Library::Window window) {
        Library::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (x->queryTree(display, window, &root, &parent, &children, &count) == 0)
            return;
        total += (int) count;
        std::vector<Library::Window> list(children, children + count);
        if (children != nullptr)
            x->free(children);
        for (auto child : list)
            visit(child);
    };
    visit(x->rootWindow(display));
    return total;
}

void internWindowManagerAtoms()
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    auto open = reinterpret_cast<void* (*) (const char*)>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    auto intern = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
    if (void* display = open != nullptr ? open(nullptr) : nullptr)
    {
        for (const char* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            intern(display, name, 0);
        // Kept open: an X server with no client left resets, and its atoms go with it.
        static std::unique_ptr<void, int (*)(void*)> keep(display, close);
    }
}

juce::StringArray threadNames()
{
    juce::StringArray names;
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        names.add(task.getChildFile("comm").loadFileAsString().trim());
    names.sort(false);
    return names;
}
} // namespace validate
