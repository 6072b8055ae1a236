#include "shardfield/setup.h"

#include "render/target.h"
#include "shardfield/platform.h"
#include "shardfield/window_scale.h"

#include <SDL_image.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace shardfield {

SDL_Joystick *js = nullptr;

using render::fullscreen;
using render::screen_depth;
using render::screen_height;
using render::screen_width;

namespace {

const char help_text[] =
    "\n"
    "  Programming: the Shardfield developers\n"
    "  Music: none - Shardfield plays in silence\n"
    "\n"
    "Keyboard controls:\n"
    "  Left/Right - Rotate ship\n"
    "  Up         - Thrust engines\n"
    "  Space      - Fire weapons\n"
    "  Shift      - Respawn after death (or wait)\n"
    "  Escape     - Return to title screen\n"
    "\n"
    "Joystick controls:\n"
    "  Left/Right - Rotate ship\n"
    "  Fire-A     - Thrust engines\n"
    "  Fire-B     - Fire weapons\n"
    "\n"
    "Run with \"--usage\" for command-line options...\n"
    "Run with \"--copying\" for copying information...\n";

// Two blocks, each printed with a newline of its own after it.
const char licence_notice[2][400] = {
    "\n"
    "Shardfield is free software, released under the MIT licence.\n"
    "Copyright (c) 2026 the Shardfield developers\n",

    "Permission is granted to use, copy, modify, merge, publish, distribute,\n"
    "sublicense and sell copies of it, provided that the copyright notice and\n"
    "this permission notice are kept in all copies. It comes WITHOUT ANY\n"
    "WARRANTY. See the file LICENSE for the full text.\n",
};

// Does arg name this option, in its long form or as "-" and its letter?
bool is_option(const char *arg, const char *long_form, char letter)
{
    return std::strcmp(arg, long_form) == 0 ||
           (arg[0] == '-' && arg[1] == letter && arg[2] == '\0');
}

// The tail of every message about an SDL failure, with SDL's error text. Called right
// after the failing call, before anything else can replace that text.
void print_sdl_error()
{
    std::fprintf(stderr, "The Simple DirectMedia error that occured was:\n%s\n\n", SDL_GetError());
}

// A fatal start-up failure: its message is out, the program ends with status 1.
[[noreturn]] void die()
{
    SDL_Quit();  // leaves no full-screen mode behind
    std::exit(1);
}

// Everything the command line asks for. Informational options end the program here,
// before SDL is touched.
void parse_options(int argc, char **argv)
{
    fullscreen = 0;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (is_option(arg, "--fullscreen", 'f')) {
            fullscreen = 1;
        } else if (is_option(arg, "--nosound", 'q')) {
            // The game has no sound; the option stays for old command lines.
        } else if (is_option(arg, "--help", 'h')) {
            show_version();
            std::printf("%s\n", help_text);
            std::exit(0);
        } else if (is_option(arg, "--version", 'v')) {
            show_version();
            std::printf("State format file version 2001.12.01\n");
            std::exit(0);
        } else if (is_option(arg, "--copying", 'c')) {
            show_version();
            std::printf("%s\n", licence_notice[0]);
            std::printf("%s\n", licence_notice[1]);
            std::exit(0);
        } else if (is_option(arg, "--usage", 'u')) {
            show_usage(stdout, argv[0]);
            std::exit(0);
        } else {
            show_usage(stderr, argv[0]);
            std::exit(1);
        }
    }
}

void start_video()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fputs("\nError: I could not initialize video!\n", stderr);
        print_sdl_error();
        die();
    }
}

// A missing or poor joystick only warns: the game plays on the keyboard.
void open_joystick()
{
    if (SDL_Init(SDL_INIT_JOYSTICK) < 0) {
        std::fputs("\nWarning: I could not initialize joystick.\n", stderr);
        print_sdl_error();
        return;
    }
    if (SDL_NumJoysticks() < 1) {
        std::fputs("\nWarning: No joysticks available.\n", stderr);
        return;
    }
    js = SDL_JoystickOpen(0);
    if (js == nullptr) {
        std::fputs("\nWarning: Could not open joystick 1.\n", stderr);
        print_sdl_error();
        return;
    }
    // Kept open either way: its events still arrive.
    if (SDL_JoystickNumAxes(js) < 2)
        std::fputs("\nWarning: Joystick doesn't have enough axes!\n", stderr);
    else if (SDL_JoystickNumButtons(js) < 2)
        std::fputs("\nWarning: Joystick doesn't have enough buttons!\n", stderr);
}

void open_display()
{
    SDL_Surface *display = nullptr;
    if (fullscreen) {
        display = set_vid_mode(SDL_FULLSCREEN | SDL_HWSURFACE);
        if (display == nullptr) {
            std::fprintf(stderr, "\nWarning: I could not set up fullscreen video for %dx%d mode.\n",
                         screen_width, screen_height);
            print_sdl_error();
            fullscreen = 0;
        }
    }
    if (!fullscreen) {
        display = set_vid_mode(0);
        if (display == nullptr) {
            std::fputs("\nError: I could not open the display.\n", stderr);
            print_sdl_error();
            die();
        }
    }
    render::set_target(drawing_surface(display));
}

void load_background()
{
    SDL_Surface *picture = IMG_Load(background_path());
    if (picture == nullptr) {
        std::fprintf(stderr, "\nError: I could not open the background image:\n%s\n",
                     background_path());
        print_sdl_error();
        die();
    }
    SDL_Surface *background = display_format(picture);
    if (background == nullptr) {
        std::fputs("\nError: I couldn't convert the background imageto the display format!\n",
                   stderr);
        print_sdl_error();
        die();
    }
    SDL_FreeSurface(picture);
    render::set_background(background);
}

void set_caption()
{
    SDL_WM_SetCaption("Shardfield", "Shardfield");
}

// The random seed: the wall clock in milliseconds, cut to 32 bits. SDL's tick count is
// still 0 before SDL is initialised, which would replay the same game every run.
unsigned int wall_clock_seed()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<unsigned int>(static_cast<unsigned long long>(ms) & 0xFFFFFFFFu);
}

}  // namespace

void show_version()
{
    std::printf("Shardfield - Version 1.1.0 (2002.04.20)\n");
}

void show_usage(FILE *stream, const char *program_name)
{
    std::fprintf(stream,
                 "Usage: %s {--help | --usage | --version | --copying }\n"
                 "       %s [--fullscreen] [--nosound]\n\n",
                 program_name, program_name);
}

std::size_t icon_mask_size(int width, int height)
{
    return static_cast<std::size_t>(height) * static_cast<std::size_t>((width + 7) / 8);
}

void setup(int argc, char **argv)
{
    parse_options(argc, argv);
    // The only seeding: every random choice follows from it.
    std::srand(start_seed(wall_clock_seed()));
    apply_presentation_defaults();  // sdl12-compat reads its scale method in SDL_Init
    start_video();
    open_joystick();
    apply_window_scale();  // needs the desktop size from SDL, and must come before the mode
    open_display();
    load_background();
    seticon();
    set_caption();
}

// One mode only: 480x272 at 16 bits, double-buffered, in full screen when asked.
SDL_Surface *set_vid_mode(Uint32 flags)
{
    const Uint32 mode = SDL_HWSURFACE | SDL_DOUBLEBUF;
    if (SDL_VideoModeOK(screen_width, screen_height, screen_depth, mode) == 0)
        return nullptr;
    return SDL_SetVideoMode(screen_width, screen_height, screen_depth,
                            mode | (flags & SDL_FULLSCREEN));
}

void seticon()
{
    SDL_Surface *icon = IMG_Load(icon_path());
    if (icon == nullptr) {
        std::fprintf(stderr, "\nError: I could not load the icon image: %s\n", icon_path());
        print_sdl_error();
        die();
    }
    // Every mask bit set: every pixel of the icon shows.
    const std::size_t mask_size = icon_mask_size(icon->w, icon->h);
    auto *mask = static_cast<Uint8 *>(std::malloc(mask_size));
    if (mask != nullptr) {
        std::memset(mask, 0xFF, mask_size);
        SDL_WM_SetIcon(icon, mask);
        std::free(mask);
    }
    // Without memory for the mask the window simply keeps the default icon.
    SDL_FreeSurface(icon);
}

void finish()
{
    SDL_FreeSurface(render::bkgd);
    render::set_background(nullptr);
    SDL_Quit();  // closes the joystick and the display as well
    render::set_target(nullptr);
    js = nullptr;
}

}  // namespace shardfield
