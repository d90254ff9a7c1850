/* A small LV2 UI host: runs the bundle's plug-in and its UI (instance-access, embedded in
   a plain X window of 1290 x 780 at the screen's corner) for a number of seconds, calling
   run() and the UI's idle function in turn, and prints what the UI tells the host:
   "touch PORT 1|0" for ui:touch grabs, "write PORT VALUE" for control port writes (which
   it then puts on the port, as a host does). Usage: ui_host LIBEMRA.so BUNDLE-DIR SECONDS */

#define _POSIX_C_SOURCE 200809L

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "urid_map.h"

static float controls[64];

static void write_port(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    (void) controller;
    if (protocol != 0 || size != sizeof(float) || port >= 64)
        return;
    memcpy(&controls[port], buffer, sizeof(float));
    printf("write %u %.9g\n", port, (double) controls[port]);
    fflush(stdout);
}

static void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
{
    (void) handle;
    printf("touch %u %d\n", port, grabbed ? 1 : 0);
    fflush(stdout);
}

static int resize(LV2UI_Feature_Handle handle, int width, int height)
{
    (void) handle;
    (void) width;
    (void) height;
    return 0;
}

/* As GTK hosts do: an X error is not the end of the host. */
static int ignore_x_error(Display* display, XErrorEvent* error)
{
    (void) display;
    (void) error;
    return 0;
}

static void* symbol(void* library, const char* name)
{
    void* s = dlsym(library, name);
    if (s == NULL)
        exit(2);
    return s;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    XSetErrorHandler(ignore_x_error);
    Display* display = XOpenDisplay(NULL);
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (display == NULL || library == NULL)
        return 2;
    const LV2_Descriptor* (*plugin)(uint32_t) = (const LV2_Descriptor* (*)(uint32_t)) symbol(library, "lv2_descriptor");
    const LV2UI_Descriptor* (*ui)(uint32_t) = (const LV2UI_Descriptor* (*)(uint32_t)) symbol(library, "lv2ui_descriptor");
    const LV2_Descriptor* d = plugin(0);
    const LV2UI_Descriptor* u = ui(0);

    const LV2_Feature* features[] = { shim_map_feature(), NULL };
    LV2_Handle h = d->instantiate(d, 48000, argv[2], features);
    if (h == NULL)
        return 2;
    static float in[3][256], out[2][256];
    for (uint32_t p = 0; p < 5; ++p)
        d->connect_port(h, p, p < 3 ? in[p] : out[p - 3]);
    d->connect_port(h, 5, NULL);
    /* The parameters' ports hold NaN until the UI writes them: the plug-in ignores a
       non-finite value, so it keeps its own. */
    for (uint32_t p = 6; p < 44; ++p)
    {
        controls[p] = (float) NAN;
        d->connect_port(h, p, &controls[p]);
    }

    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1290, 780, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    LV2UI_Resize resizeData = { NULL, resize };
    LV2UI_Touch touchData = { NULL, touch };
    const LV2_Feature instance = { LV2_INSTANCE_ACCESS_URI, h };
    const LV2_Feature parent = { LV2_UI__parent, (void*) (uintptr_t) window };
    const LV2_Feature resizeFeature = { LV2_UI__resize, &resizeData };
    const LV2_Feature touchFeature = { LV2_UI__touch, &touchData };
    const LV2_Feature* uiFeatures[] = { shim_map_feature(), &instance, &parent, &resizeFeature, &touchFeature, NULL };
    LV2UI_Widget widget = NULL;
    LV2UI_Handle view = u->instantiate(u, d->URI, argv[2], write_port, NULL, &widget, uiFeatures);
    if (view == NULL)
        return 2;
    const LV2UI_Idle_Interface* idle = (const LV2UI_Idle_Interface*) u->extension_data(LV2_UI__idleInterface);
    puts("ready");
    fflush(stdout);

    const double seconds = strtod(argv[3], NULL);
    for (long tick = 0; tick < (long) (seconds * 100); ++tick)
    {
        idle->idle(view);
        d->run(h, 256);
        const struct timespec pause = { 0, 10000000 };
        nanosleep(&pause, NULL);
    }
    u->cleanup(view);
    d->cleanup(h);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
