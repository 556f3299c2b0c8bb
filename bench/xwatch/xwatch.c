/* Watches an X display for the first top-level window mapped by a new client and prints the
 * moment (CLOCK_MONOTONIC, seconds) to stdout; on "close" from stdin it asks that window to close
 * as a window manager would (WM_DELETE_WINDOW). Prints "ready" once it is watching. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static double Now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xwatch: cannot open display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);

    Window mapped = 0;
    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !mapped && !event.xmap.override_redirect) {
                mapped = event.xmap.window;
                printf("mapped %.6f\n", Now());
                fflush(stdout);
            }
            if (event.type == DestroyNotify && event.xdestroywindow.window == mapped) {
                printf("destroyed %.6f\n", Now());
                fflush(stdout);
                return 0;
            }
        }
        if (poll(fds, 2, -1) < 0) return 1;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char line[64] = {0};
            if (!fgets(line, sizeof line, stdin)) return 0;
            if (strncmp(line, "close", 5) == 0 && mapped) {
                XEvent message;
                memset(&message, 0, sizeof message);
                message.xclient.type = ClientMessage;
                message.xclient.window = mapped;
                message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                message.xclient.format = 32;
                message.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
                message.xclient.data.l[1] = CurrentTime;
                XSendEvent(display, mapped, False, NoEventMask, &message);
                XFlush(display);
            }
        }
    }
}
