/* Watches an X display for what a person sees of a new client's top-level window and prints each
 * moment (CLOCK_MONOTONIC, seconds) to stdout:
 *   mapped T ID     a top-level window is mapped (one line per map, so a re-created window shows
 *                   as a second line with another id)
 *   content T       the first drawing into the watched window (the first one mapped) of pixels
 *                   other than the black that the server fills a newly mapped window with: its
 *                   first frame on screen
 *   painted T       the first moment every colour given on the command line (RRGGBB, hex) is in
 *                   that window's pixels on screen
 *   destroyed T ID  the watched window is destroyed (after "close", xwatch then ends; before it,
 *                   the window was re-created and the next one mapped is watched)
 * On "close" from stdin it asks the watched window to close as a window manager would
 * (WM_DELETE_WINDOW); on "shot PATH" it writes the window's pixels on screen as a PPM file, and
 * with -f PATH it writes them so at the first content. Prints "ready" once it is watching.
 *
 *   xwatch [-f PATH] [RRGGBB ...] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kMaxColours = 8 };

static double Now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static int IgnoreErrors(Display *display, XErrorEvent *error) {
    (void)display;
    (void)error; /* the watched window may go at any moment */
    return 0;
}

/* The window's whole content as the server holds it now; NULL if it cannot be read. */
static XImage *GrabWindow(Display *display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return NULL;
    return XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                     AllPlanes, ZPixmap);
}

/* Writes the window's pixels on screen to path as a binary PPM. */
static void Shot(Display *display, Window window, const char *path) {
    XImage *image = GrabWindow(display, window);
    if (!image) return;
    FILE *file = fopen(path, "wb");
    if (file) {
        fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const unsigned char rgb[3] = {(unsigned char)(pixel >> 16),
                                              (unsigned char)(pixel >> 8), (unsigned char)pixel};
                fwrite(rgb, 1, 3, file);
            }
        fclose(file);
    }
    XDestroyImage(image);
}

/* Whether the window shows anything but black. */
static int AnyContent(Display *display, Window window) {
    XImage *image = GrabWindow(display, window);
    if (!image) return 0;
    int any = 0;
    for (int y = 0; y < image->height && !any; ++y)
        for (int x = 0; x < image->width && !any; ++x)
            any = (XGetPixel(image, x, y) & 0xffffff) != 0;
    XDestroyImage(image);
    return any;
}

/* Whether every wanted colour is on screen in the window now. */
static int AllColoursShown(Display *display, Window window, const unsigned long *colours,
                           int count) {
    XImage *image = GrabWindow(display, window);
    if (!image) return 0;
    int found = 0;
    unsigned seen = 0;
    for (int y = 0; y < image->height && found < count; ++y)
        for (int x = 0; x < image->width && found < count; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
            for (int i = 0; i < count; ++i)
                if (!(seen & (1u << i)) && pixel == colours[i]) {
                    seen |= 1u << i;
                    ++found;
                }
        }
    XDestroyImage(image);
    return found == count;
}

int main(int argc, char *argv[]) {
    unsigned long colours[kMaxColours];
    int colourCount = 0;
    const char *firstShot = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-f") == 0 && i + 1 < argc)
            firstShot = argv[++i];
        else if (colourCount < kMaxColours)
            colours[colourCount++] = strtoul(argv[i], NULL, 16) & 0xffffff;
    }

    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xwatch: cannot open display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);

    Window mapped = 0;
    Damage damage = 0;
    int content = 0, painted = colourCount == 0, closing = 0;
    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            const double now = Now();
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                event.xmap.event == root) {
                printf("mapped %.6f %lu\n", now, (unsigned long)event.xmap.window);
                fflush(stdout);
                if (!mapped) {
                    mapped = event.xmap.window;
                    damage = XDamageCreate(display, mapped, XDamageReportNonEmpty);
                }
            } else if (event.type == damageEvent + XDamageNotify) {
                XDamageSubtract(display, damage, None, None);
                if (!content && AnyContent(display, mapped)) {
                    content = 1;
                    printf("content %.6f\n", now);
                    fflush(stdout);
                    if (firstShot) Shot(display, mapped, firstShot);
                }
                if (content && !painted && AllColoursShown(display, mapped, colours, colourCount)) {
                    painted = 1;
                    printf("painted %.6f\n", Now());
                    fflush(stdout);
                }
            } else if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
                if (event.xdestroywindow.window == mapped) {
                    printf("destroyed %.6f %lu\n", now, (unsigned long)mapped);
                    fflush(stdout);
                    if (closing) return 0;
                    mapped = 0; /* re-created: the next map is the same window again */
                }
            }
        }
        if (poll(fds, 2, -1) < 0) return 1;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char line[1024] = {0};
            if (!fgets(line, sizeof line, stdin)) return 0;
            if (strncmp(line, "close", 5) == 0 && mapped) {
                closing = 1;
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
            } else if (strncmp(line, "shot ", 5) == 0 && mapped) {
                line[strcspn(line, "\n")] = 0;
                Shot(display, mapped, line + 5);
                printf("shot\n");
                fflush(stdout);
            }
        }
    }
}
