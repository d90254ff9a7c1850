/* Stands in for a host's drop-down menu where no compositor keeps what lies under it:
 * maps a plain override-redirect window (no window manager places or decorates it) over
 * an area of the screen, keeps it there for a while, then takes it away, so the windows
 * under it get Expose events for what it uncovers.
 *
 *   emra-x11-cover X Y WIDTH HEIGHT MILLISECONDS
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void sleep_ms(long ms)
{
    struct timespec t = { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep(&t, NULL);
}

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        fprintf(stderr, "usage: emra-x11-cover X Y WIDTH HEIGHT MILLISECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL)
    {
        fprintf(stderr, "emra-x11-cover: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = 0x00FF00FFu; /* magenta, as nothing on the panel is */
    const Window cover = XCreateWindow(display, RootWindow(display, screen), atoi(argv[1]), atoi(argv[2]),
                                       (unsigned) atoi(argv[3]), (unsigned) atoi(argv[4]), 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(display, cover, ExposureMask);
    XMapRaised(display, cover);
    /* Shown once the server has drawn it. */
    for (XEvent event;;)
    {
        XNextEvent(display, &event);
        if (event.type == Expose)
            break;
    }
    XSync(display, False);
    sleep_ms(atol(argv[5]));
    XUnmapWindow(display, cover);
    XDestroyWindow(display, cover);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
