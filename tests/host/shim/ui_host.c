/* A small LV2 UI host: runs the bundle's plug-in and its UI (instance-access, embedded in
   a plain X window of 1290 x 780 at the screen's corner) for a number of seconds, calling
   run() and the UI's idle function in turn, and prints what the UI tells the host:
   "touch PORT 1|0" for ui:touch grabs, "write PORT VALUE" for control port writes (which
   it then puts on the port, as a host does). Usage: ui_host LIBEMRA.so BUNDLE-DIR SECONDS [PORTS]

   With PORTS, a file of "PORT VALUE [SHOWN]" lines, it first does what a host reopening a
   session does: its ports hold the values, one block runs and the plug-in's state is saved;
   then a port with a SHOWN value holds that one (a port value saved apart from the state),
   the state is restored, and on opening the UI the host tells it what every port holds
   (port_event), so the UI has nothing to write unless a value really differs. */

#define _POSIX_C_SOURCE 200809L

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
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

/* The host's side of a saved state: the values the plug-in stores, by key. */
enum
{
    max_state_values = 8
};
static struct
{
    uint32_t key, type, flags;
    size_t size;
    void* value;
} saved[max_state_values];
static int savedCount;

static LV2_State_Status store_value(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                    uint32_t type, uint32_t flags)
{
    (void) handle;
    if (savedCount == max_state_values || (saved[savedCount].value = malloc(size)) == NULL)
        return LV2_STATE_ERR_UNKNOWN;
    memcpy(saved[savedCount].value, value, size);
    saved[savedCount].key = key;
    saved[savedCount].type = type;
    saved[savedCount].flags = flags;
    saved[savedCount].size = size;
    ++savedCount;
    return LV2_STATE_SUCCESS;
}

static const void* retrieve_value(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                  uint32_t* flags)
{
    (void) handle;
    for (int i = 0; i < savedCount; ++i)
        if (saved[i].key == key)
        {
            *size = saved[i].size;
            *type = saved[i].type;
            *flags = saved[i].flags;
            return saved[i].value;
        }
    return NULL;
}

static LV2_Handle instantiate(const LV2_Descriptor* d, const char* bundle)
{
    const LV2_Feature* features[] = { shim_map_feature(), NULL };
    LV2_Handle h = d->instantiate(d, 48000, bundle, features);
    if (h == NULL)
        return NULL;
    static float in[3][256], out[2][256];
    for (uint32_t p = 0; p < 5; ++p)
        d->connect_port(h, p, p < 3 ? in[p] : out[p - 3]);
    d->connect_port(h, 5, NULL);
    for (uint32_t p = 6; p < 44; ++p)
        d->connect_port(h, p, &controls[p]);
    return h;
}

/* A session saved and reopened: an instance on the session's port values runs a block and
   its state is saved; a new instance, its ports holding what the session shows, restores it. */
static LV2_Handle reopen_session(const LV2_Descriptor* d, const char* bundle, const char* portsFile)
{
    FILE* file = fopen(portsFile, "r");
    if (file == NULL)
        return NULL;
    static float shown[64];
    for (int p = 0; p < 64; ++p)
        shown[p] = (float) NAN;
    char line[128];
    while (fgets(line, sizeof line, file) != NULL)
    {
        unsigned port;
        float value, later;
        const int fields = sscanf(line, "%u %f %f", &port, &value, &later);
        if (fields < 2 || port >= 64)
            continue;
        controls[port] = value;
        shown[port] = fields == 3 ? later : value;
    }
    fclose(file);

    const LV2_State_Interface* state = (const LV2_State_Interface*) d->extension_data(LV2_STATE__interface);
    const LV2_Feature* features[] = { shim_map_feature(), NULL };
    LV2_Handle saving = instantiate(d, bundle);
    if (state == NULL || saving == NULL)
        return NULL;
    d->run(saving, 256);
    const LV2_State_Status saved =
        state->save(saving, store_value, NULL, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    d->cleanup(saving);
    if (saved != LV2_STATE_SUCCESS)
        return NULL;

    for (int p = 0; p < 64; ++p)
        controls[p] = shown[p];
    LV2_Handle h = instantiate(d, bundle);
    if (h != NULL && state->restore(h, retrieve_value, NULL, 0, features) != LV2_STATE_SUCCESS)
    {
        d->cleanup(h);
        return NULL;
    }
    return h;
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
    if (argc != 4 && argc != 5)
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

    /* Without a session the parameters' ports hold NaN until the UI writes them: the
       plug-in ignores a non-finite value, so it keeps its own. */
    for (uint32_t p = 6; p < 44; ++p)
        controls[p] = (float) NAN;
    LV2_Handle h = argc == 5 ? reopen_session(d, argv[2], argv[4]) : instantiate(d, argv[2]);
    if (h == NULL)
        return 2;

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
    if (argc == 5 && u->port_event != NULL)
        for (uint32_t p = 6; p < 44; ++p)
            u->port_event(view, p, sizeof(float), 0, &controls[p]);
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
    for (int i = 0; i < savedCount; ++i)
        free(saved[i].value);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
