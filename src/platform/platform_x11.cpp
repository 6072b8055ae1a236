// The desktop's window on an X server without a window manager: the one piece of the
// platform seam (platform.h) that talks to the window system itself, through Xlib. Built
// for the desktop only; without Xlib, or on an SDL without X11, settle_display does nothing
// and the window is left to SDL.
#include "platform/platform.h"

#include "render/target.h"

#if SHARDFIELD_WITH_X11 && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#endif

namespace shardfield {

#if SHARDFIELD_WITH_X11 && defined(SDL_VIDEO_DRIVER_X11)
namespace {

int x_errors = 0;  // X errors while a check ran with x_error_noted as the handler

int x_error_noted(Display *, XErrorEvent *)
{
    ++x_errors;
    return 0;
}

// The window named by `property` on `window`, or None when it names none (or the window
// does not exist: that error is counted, not fatal).
Window window_named(Display *x, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(x, window, property, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &left, &data);
    Window named = None;
    if (status == Success && data != nullptr && type == XA_WINDOW && format == 32 && items == 1)
        named = static_cast<Window>(*reinterpret_cast<unsigned long *>(data));
    if (data != nullptr)
        XFree(data);
    return named;
}

XIOErrorHandler earlier_io_error_handler = nullptr;  // SDL's or Xlib's, called after ours
XErrorHandler earlier_error_handler = nullptr;       // the same for X errors
bool in_error_handler = false;  // the X error handler from before is running
bool saved_on_error = false;    // the game has been saved on the way out
void (*save_the_game)() = nullptr;  // what saves it, from save_on_lost_display

// Tells why the program ends and saves the game, once. No X call may be made any more; the
// world is as the last whole step of a frame left it (the connection is only read between
// steps), and the state file is written with plain POSIX calls.
void save_on_the_way_out(const char *why)
{
    if (saved_on_error)
        return;
    saved_on_error = true;
    std::fprintf(stderr, "\nError: %s; the game is saved before the program ends.\n", why);
    if (save_the_game != nullptr)
        save_the_game();
}

// Xlib calls this once the connection to the X server is lost, and ends the program when
// it returns. SDL 2 leaves that to Xlib's own handler; the classic SDL 1.2 puts one of its
// own in front of it. Ours saves, then the handler from before reports the lost
// connection and ends the program with status 1.
int save_on_io_error(Display *x)
{
    save_on_the_way_out("the connection to the display was lost");
    return earlier_io_error_handler != nullptr ? earlier_io_error_handler(x) : 0;
}

// An X error ends the program as well, unless SDL's handler expects it: Xlib's own handler
// prints it and calls exit. Xkill'ing the window brings one (the window it draws into is
// gone) before the lost connection does, so an exit from within that handler saves too.
int note_x_error(Display *x, XErrorEvent *event)
{
    in_error_handler = true;
    const int result = earlier_error_handler != nullptr ? earlier_error_handler(x, event) : 0;
    in_error_handler = false;
    return result;
}

void save_if_ending_on_x_error()
{
    if (in_error_handler)
        save_on_the_way_out("the display sent an error that ends the program");
}

// Whether a window manager that honours full-screen requests runs: such a manager names
// its check window on the root window, and the check window names itself. A manager that
// has quit leaves the root's property behind, naming a window that is gone (or, once its
// id is used again, one that does not name itself).
bool window_manager_runs(Display *x)
{
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    const Window named = window_named(x, DefaultRootWindow(x), check);
    if (named == None)
        return false;
    XSync(x, False);
    x_errors = 0;
    XErrorHandler before = XSetErrorHandler(x_error_noted);
    const Window itself = window_named(x, named, check);
    XSync(x, False);
    XSetErrorHandler(before);
    return x_errors == 0 && itself == named;
}

// The game's window on the X server, the one its manager manages (the classic SDL 1.2
// draws into a child of it), or false where there is none (another video driver).
bool managed_window(Display *&x, Window &window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11)
        return false;
    x = info.info.x11.display;
    window = info.info.x11.wmwindow != None ? info.info.x11.wmwindow : info.info.x11.window;
    return x != nullptr && window != None;
}

// The window that holds this one on the root window: a window manager's frame, or the
// window itself (None on a failure).
Window top_level(Display *x, Window window)
{
    for (int depth = 0; depth < 16; ++depth) {
        Window root = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x, window, &root, &parent, &children, &count))
            return None;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
    return None;
}

// Where the window stood before it went full screen: its top-level window's corner on the
// root window, which a move of the game's window asks the manager for again.
struct window_place_type {
    bool known = false;
    int x = 0;
    int y = 0;
};
window_place_type window_place;

}  // namespace
#endif

void remember_window_place()
{
#if SHARDFIELD_WITH_X11 && defined(SDL_VIDEO_DRIVER_X11)
    Display *x = nullptr;
    Window window = None;
    window_place.known = false;
    if (!managed_window(x, window))
        return;
    const Window top = top_level(x, window);
    XWindowAttributes attributes;
    if (top != None && XGetWindowAttributes(x, top, &attributes))
        window_place = {true, attributes.x, attributes.y};
#endif
}

// sdl12-compat asks the window manager to make the window full screen and from then on
// draws the picture for the whole screen. On an X server without a window manager nobody
// grows the window, which then shows only the picture's top-left corner. There the window
// is given the screen's size (or, back in a window, its own) here. The classic SDL 1.2
// draws full screen into a window of its own making and needs none of this.
bool settle_display(int want_fullscreen)
{
#if SHARDFIELD_WITH_X11 && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display *x = info.info.x11.display;
    const Window window = info.info.x11.window;
    if (x == nullptr || window == None)
        return false;
    if (window_manager_runs(x)) {
        Window managed = None;
        if (!managed_window(x, managed))
            return false;
        // Back from full screen, sdl12-compat's window would stand in the screen's corner:
        // the manager is asked to put its frame back where it was (a move of a managed
        // window places the frame's corner there).
        if (want_fullscreen || !window_place.known)
            return false;
        const window_place_type place = window_place;
        window_place.known = false;
        XMoveWindow(x, managed, place.x, place.y);
        XSync(x, False);
        return true;
    }
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count))
        return false;
    if (children != nullptr)
        XFree(children);
    if (parent != root)  // not a top-level window: the classic SDL 1.2's full screen
        return false;
    const int screen_w = DisplayWidth(x, DefaultScreen(x));
    const int screen_h = DisplayHeight(x, DefaultScreen(x));
    if (want_fullscreen) {
        XMoveResizeWindow(x, window, 0, 0, unsigned(screen_w), unsigned(screen_h));
    } else {
        const SDL_Surface *display = SDL_GetVideoSurface();
        const int w = display != nullptr ? display->w : render::screen_width;
        const int h = display != nullptr ? display->h : render::screen_height;
        XMoveResizeWindow(x, window, std::max(0, (screen_w - w) / 2),
                          std::max(0, (screen_h - h) / 2), unsigned(w), unsigned(h));
    }
    XSync(x, False);
    return true;
#else
    (void)want_fullscreen;
    return false;
#endif
}

long largest_window_icon()
{
#if SHARDFIELD_WITH_X11 && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return 0;
    Display *x = info.info.x11.display;
    long words = XExtendedMaxRequestSize(x);  // 0 without the big-requests extension
    if (words == 0)
        words = XMaxRequestSize(x);
    // The icon goes as one property: a request of 7 words (the long length of a big
    // request included), the width and the height, then one word per pixel.
    constexpr long request_words = 7 + 2;
    return words > request_words ? words - request_words : 1;
#else
    return 0;
#endif
}

void save_on_lost_display(void (*save)())
{
#if SHARDFIELD_WITH_X11 && defined(SDL_VIDEO_DRIVER_X11)
    save_the_game = save;
    // Set after SDL's own, which they then call in turn.
    earlier_io_error_handler = XSetIOErrorHandler(save_on_io_error);
    earlier_error_handler = XSetErrorHandler(note_x_error);
    std::atexit(save_if_ending_on_x_error);
#else
    (void)save;  // no X connection here to be lost
#endif
}

}  // namespace shardfield
