// shardfield/setup: start-up and shutdown, step by step in the order main runs them (see
// setup.h). Over 400 lines because each step keeps its own messages and fallbacks beside
// it: the command line (with the help, usage and licence texts it prints), video, the
// joystick, the display and its full-screen switch, the background and the icon.
#include "shardfield/setup.h"

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/printable.h"
#include "platform/window_scale.h"
#include "play/controls_card.h"
#include "play/input.h"
#include "render/target.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "replay/verify.h"
#include "saved/file_write.h"
#include "saved/state_file.h"
#include "scores/listing.h"
#include "shardfield/settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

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

// Printed after the help text, whose lines stay as they were.
const char help_settings[] =
    "Keys, joystick and window: ~/.config/shardfield/settings.ini, or the file\n"
    "given with \"--settings FILE\" (see \"man 6 shardfield\").\n";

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

// The reason the first write to standard output failed, 0 while none has.
int output_error = 0;

// Takes the result of a write to standard output (printf's, or -1 for a failed flush).
void note_output(int result)
{
    if (result < 0 && output_error == 0)
        output_error = errno != 0 ? errno : EIO;
}

// Does arg name this option, in its long form or as "-" and its letter?
bool is_option(const char *arg, const char *long_form, char letter)
{
    return std::strcmp(arg, long_form) == 0 ||
           (arg[0] == '-' && arg[1] == letter && arg[2] == '\0');
}

// The tail of every message about a failure to start SDL, with SDL's error text or a
// reason of the game's own in its place. SDL's text may name a file, or hold what a
// driver's name or a picture's header said.
// A line of the game's own may follow the error (already made printable).
void print_error_tail(const char *error, const std::string &line_after = "")
{
    std::fprintf(stderr, "The Simple DirectMedia error that occured was:\n%s\n%s%s\n",
                 printable(error).c_str(), line_after.c_str(), line_after.empty() ? "" : "\n");
}

// Called right after the failing call, before anything else can replace SDL's text.
void print_sdl_error()
{
    print_error_tail(SDL_GetError());
}

// A fatal start-up failure: its message is out, the program ends with status 1.
[[noreturn]] void die()
{
    SDL_Quit();  // leaves no full-screen mode behind
    std::exit(1);
}

// Ends the program after an informational text: with the status asked for once all of
// standard output is out, and with 1 when any of it could not be written (a full disk, a
// closed pipe), so that a lost text never counts as shown.
[[noreturn]] void exit_after_output(int status)
{
    if (std::fflush(stdout) != 0)
        note_output(-1);
    if (std::ferror(stdout) && output_error == 0)
        output_error = EIO;  // failed without a word of why
    if (output_error != 0) {
        std::fprintf(stderr, "Error: could not write to standard output: %s\n",
                     std::strerror(output_error));
        std::exit(1);
    }
    std::exit(status);
}

// The settings file named on the command line, or null for the usual one.
const char *settings_path = nullptr;

bool seed_given = false;   // --seed N
bool json_output = false;  // --json: a report as JSON (--verify), the table as JSON (--scores)
unsigned int seed_option = 0;
bool record_given = false;  // --record FILE
bool frames_given = false;  // --frames FIRST-LAST

// At most `longest` bytes of the text, cut between UTF-8 characters, "..." after a cut.
std::string cut_short(std::string_view text, std::size_t longest)
{
    if (text.size() <= longest)
        return std::string(text);
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a character
    return std::string(text.substr(0, cut)) + "...";
}

// An argument not taken as written, or an option given twice where only one counts: the
// usage on standard error, then a line naming the argument and what is wrong with it;
// status 1 (a usage that cannot be written has nowhere to be reported).
[[noreturn]] void usage_error(const char *program_name, const char *argument, const char *wrong)
{
    show_usage(stderr, program_name);
    std::fprintf(stderr, "Error: \"%s\" %s.\n", printable(cut_short(argument, 100)).c_str(),
                 wrong);
    exit_after_output(1);
}

[[noreturn]] void option_error(const std::string &message)
{
    std::fprintf(stderr, "Error: %s\n", printable(message).c_str());
    std::exit(1);
}

// The value after option i: the next argument, which must be there.
const char *option_value(int argc, char **argv, int &i, const char *what)
{
    if (i + 1 >= argc)
        option_error(std::string(argv[i]) + " needs " + what);
    return argv[++i];
}

unsigned int parse_seed(const char *text)
{
    const std::size_t length = std::strlen(text);
    const bool digits = length > 0 && length <= 10 &&
                        std::strspn(text, "0123456789") == length;
    const unsigned long long value = digits ? std::strtoull(text, nullptr, 10) : 0;
    if (!digits || value > 0xFFFFFFFFull)
        option_error(std::string("--seed takes a number from 0 to 4294967295, not \"") + text +
                     "\"");
    return static_cast<unsigned int>(value);
}

// FIRST-LAST, two frame numbers, the first not after the last.
void parse_frames(const char *text)
{
    const char *dash = std::strchr(text, '-');
    const auto number = [](const char *from, std::size_t length, uint32_t &value) {
        if (length == 0 || length > 10 || std::strspn(from, "0123456789") < length)
            return false;
        const unsigned long long n = std::strtoull(std::string(from, length).c_str(), nullptr, 10);
        value = uint32_t(n);
        return n >= 1 && n <= 0xFFFFFFFFull;
    };
    uint32_t first = 0, last = 0;
    if (dash == nullptr || !number(text, std::size_t(dash - text), first) ||
        !number(dash + 1, std::strlen(dash + 1), last) || first > last)
        option_error(std::string("--frames takes two frame numbers from 1 up, the first not"
                                 " after the last, as FIRST-LAST, not \"") + text + "\"");
    replay_options.first_frame = first;
    replay_options.last_frame = last;
    frames_given = true;
}

// The replays' options, each taken with the value after it. Only their whole long forms
// match, so they take no argument any other row would.
bool is_replay_option(int argc, char **argv, int &i)
{
    const char *arg = argv[i];
    if (std::strcmp(arg, "--seed") == 0) {
        if (seed_given)
            usage_error(argv[0], arg, "is given twice: only one counts");
        seed_option = parse_seed(option_value(argc, argv, i, "a number"));
        seed_given = true;
    } else if (std::strcmp(arg, "--record") == 0) {
        if (record_given)
            usage_error(argv[0], arg, "is given twice: only one counts");
        replay_options.record_path = option_value(argc, argv, i, "a file name");
        record_given = true;
    } else if (std::strcmp(arg, "--replay") == 0 || std::strcmp(arg, "--timedemo") == 0 ||
               std::strcmp(arg, "--verify") == 0) {
        if (!replay_options.play_path.empty())
            option_error("only one replay can be played at a time");
        replay_options.timedemo = std::strcmp(arg, "--timedemo") == 0;
        replay_options.verify = std::strcmp(arg, "--verify") == 0;
        replay_options.play_path = option_value(argc, argv, i, "a file name");
    } else if (std::strcmp(arg, "--frames") == 0) {
        if (frames_given)
            usage_error(argv[0], arg, "is given twice: only one counts");
        parse_frames(option_value(argc, argv, i, "FIRST-LAST"));
    } else if (std::strcmp(arg, "--json") == 0) {
        if (json_output)
            usage_error(argv[0], arg, "is given twice: only one counts");
        json_output = true;
    } else {
        return false;
    }
    return true;
}

// Everything the command line asks for. Informational options end the program here,
// before SDL is touched.
void parse_options(int argc, char **argv)
{
    fullscreen = 0;
    settings_path = nullptr;
    seed_given = record_given = frames_given = json_output = false;
    bool scores = false;  // --scores: the score table is printed (as JSON with --json)
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        const bool settings_option = std::strcmp(arg, "--settings") == 0 ||
                                     (std::strncmp(arg, "--settings=", 11) == 0 && arg[11] != '\0');
        if (settings_option && settings_path != nullptr)
            usage_error(argv[0], arg, "is given twice: only one settings file is read");
        if (is_replay_option(argc, argv, i)) {
            // taken with its value
        } else if (std::strcmp(arg, "--scores") == 0) {
            scores = true;
        } else if (std::strcmp(arg, "--settings") == 0) {
            settings_path = option_value(argc, argv, i, "a file name");
        } else if (settings_option) {
            settings_path = arg + 11;
        } else if (is_option(arg, "--fullscreen", 'f')) {
            fullscreen = 1;
        } else if (is_option(arg, "--nosound", 'q')) {
            // The game has no sound; the option stays for old command lines.
        } else if (is_option(arg, "--help", 'h')) {
            show_version();
            note_output(std::printf("%s\n", help_text));
            // Every control, with the keys the settings give it (a settings file named
            // before --help counts; its problems are said on standard error). The page has
            // no settings file.
            if (has_settings_file()) {
                note_output(std::printf("%s\n", help_settings));
                read_settings(settings_path, stderr);
            }
            note_output(std::printf("%s\n", play::controls_text(has_settings_file()).c_str()));
            exit_after_output(0);
        } else if (is_option(arg, "--version", 'v')) {
            show_version();
            note_output(std::printf("State format file version 2001.12.01\n"));
            exit_after_output(0);
        } else if (is_option(arg, "--copying", 'c')) {
            show_version();
            note_output(std::printf("%s\n", licence_notice[0]));
            note_output(std::printf("%s\n", licence_notice[1]));
            exit_after_output(0);
        } else if (is_option(arg, "--usage", 'u')) {
            show_usage(stdout, argv[0]);
            exit_after_output(0);
        } else {
            usage_error(argv[0], arg, "is not an option of the game");
        }
    }
    if (json_output && !scores && !replay_options.verify)
        option_error("--json goes with --verify FILE or --scores");
    if (scores) {
        if (!print_score_table(stdout, json_output))
            exit_after_output(1);
        note_output(std::fflush(stdout) == 0 ? 0 : -1);
        exit_after_output(0);
    }
    // A replay brings its own seed and is watched, not played.
    if (!replay_options.play_path.empty() && (seed_given || !replay_options.record_path.empty()))
        option_error(std::string(replay_options.verify     ? "--verify"
                                 : replay_options.timedemo ? "--timedemo"
                                                           : "--replay") +
                     " plays a recorded run: it takes neither --seed nor --record");
    if (frames_given && (replay_options.play_path.empty() || replay_options.verify))
        option_error("--frames goes with --replay or --timedemo");
    // Without --record the run is recorded all the same, into a file of no name, for the
    // score table to keep a copy of a game that gets into it.
    if (replay_options.play_path.empty() && replay_options.record_path.empty()) {
        const char *folder = std::getenv("TMPDIR");
        replay_options.quiet_record_folder = folder != nullptr && folder[0] == '/' ? folder : "/tmp";
    }
}

// A descriptor 0, 1 or 2 the game was started without (shardfield 2>&-) would be taken by
// the next file SDL opens, the X connection among them, and a warning written to standard
// error would then go into it: each closed one is opened on /dev/null. This comes after the
// options, so that a text asked for on a closed standard output still fails as it should.
void open_missing_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {  // the lower ones are open, so this is rare
            dup2(opened, fd);
            close(opened);
        }
    }
}

bool unset_or_empty(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr || value[0] == '\0';
}

// Video drivers that are no display to play on: those that show nothing, and the text-mode
// ones of the classic SDL 1.2, which draw the picture as letters over the terminal the game
// was started from. Without a display SDL may fall back to one of them, and the game would
// then play on, unseen, for ever.
bool driver_is_no_display(const char *name)
{
    for (const char *no_display : {"offscreen", "dummy", "evdev", "caca", "aalib"})
        if (std::strcmp(name, no_display) == 0)
            return true;
    return false;
}

// The displays named in the environment, for a reason that says what was tried:
// "Tried DISPLAY=:1 and WAYLAND_DISPLAY=wayland-0." (each value escaped and cut short).
std::string displays_tried()
{
    std::string tried;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (unset_or_empty(name))
            continue;
        tried += std::string(tried.empty() ? "Tried " : " and ") + name + "=" +
                 printable(cut_short(std::getenv(name), 100));
    }
    return tried.empty() ? tried : tried + ".";
}

void start_video()
{
    const char *error = nullptr;
    std::string tried;  // a line after the reason: the displays SDL could not open
    char driver[64] = "";
    char reason[160];
    // Where no display can be opened, the classic SDL 1.2 falls back to its libcaca driver,
    // whose terminal output would end the program ("Error opening terminal") without TERM
    // before the game could say why. Unless the player named a driver, libcaca is sent to
    // its null output: the game then refuses that driver below with its own message.
    if (unset_or_empty("SDL_VIDEODRIVER"))
        setenv("CACA_DRIVER", "null", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        error = SDL_GetError();
    } else if (unset_or_empty("SDL_VIDEODRIVER") && SDL_VideoDriverName(driver, sizeof driver) &&
               driver_is_no_display(driver)) {
        // Only a driver SDL chose for itself: one the player names (the tests name "dummy")
        // is always honoured.
        if (unset_or_empty("DISPLAY") && unset_or_empty("WAYLAND_DISPLAY"))
            std::snprintf(reason, sizeof reason,
                          "no display found (DISPLAY and WAYLAND_DISPLAY are unset)");
        else
            std::snprintf(reason, sizeof reason,
                          "no display found (none could be opened; SDL fell back to its"
                          " \"%s\" driver)",
                          driver);
        error = reason;
        tried = displays_tried();
    }
    if (error != nullptr) {
        std::fputs("\nError: I could not initialize video!\n", stderr);
        print_error_tail(error, tried);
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
        if (!gamepads_shown_late())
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

// Whether SDL offers the picture's own mode, 480x272 at 16 bits; when it does not, SDL's
// error text says why in the game's words (SDL gives no reason of its own here, and its
// text is whatever came before).
bool picture_mode_offered()
{
    const Uint32 mode = SDL_HWSURFACE | SDL_DOUBLEBUF;
    if (SDL_VideoModeOK(screen_width, screen_height, screen_depth, mode) != 0)
        return true;
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    const int bits = info != nullptr && info->vfmt != nullptr ? info->vfmt->BitsPerPixel : 0;
    if (info == nullptr || info->current_w <= 0)
        SDL_SetError("the display offers no %d x %d mode at %d bits", screen_width,
                     screen_height, screen_depth);
    else if (bits > 0)
        SDL_SetError("the display offers no %d x %d mode at %d bits (its screen is %d x %d"
                     " at %d bits)",
                     screen_width, screen_height, screen_depth, info->current_w,
                     info->current_h, bits);
    else  // a depth SDL has no pixel format for
        SDL_SetError("the display offers no %d x %d mode at %d bits (its screen is %d x %d,"
                     " of a depth SDL cannot use)",
                     screen_width, screen_height, screen_depth, info->current_w,
                     info->current_h);
    return false;
}

// The display could not be had in any mode: the game is saved and the program ends as it
// does without a display at the start.
[[noreturn]] void die_without_display()
{
    std::fputs("\nError: I could not open the display.\n", stderr);
    print_sdl_error();
    save_state();
    die();
}

// Full screen on and off: the mode is set again (the picture stays as it is). When the
// new mode cannot be had, the one before is set again.
bool reopen_display(int want_fullscreen)
{
    if (want_fullscreen && !fullscreen)
        remember_window_place();  // to go back there
    SDL_Surface *display = open_display_mode(want_fullscreen);
    int now_fullscreen = want_fullscreen;
    if (display == nullptr) {
        display = open_display_mode(fullscreen);
        now_fullscreen = fullscreen;
    }
    if (display == nullptr)
        die_without_display();
    use_display(display);
    fullscreen = now_fullscreen;
    settle_display(now_fullscreen);
    return now_fullscreen == want_fullscreen;
}

// The window at the size set, else (SDL refusing that size) at w x h.
SDL_Surface *open_window_else_at(int w, int h)
{
    SDL_Surface *display = open_display_mode(0);
    if (display == nullptr) {
        set_window_size(w, h);
        display = open_display_mode(0);
    }
    return display;
}

// The player resized the window: the display takes its size (480x272 at least, which a
// smaller window grows back to), or keeps the one before when SDL refuses the new one.
void resize_window(int w, int h)
{
    SDL_Surface *before = current_display();
    if (fullscreen || before == nullptr)
        return;  // full screen keeps the screen's size
    const int old_w = before->w;
    const int old_h = before->h;
    set_window_size(w, h);
    if (std::max(w, screen_width) == old_w && std::max(h, screen_height) == old_h)
        return;
    SDL_Surface *display = open_window_else_at(old_w, old_h);
    if (display == nullptr)
        die_without_display();
    use_display(display);
    show_picture();  // the picture still holds the last frame
}

// Full screen when asked for, else (or when SDL refuses it, after a warning) the window;
// without even that the start ends.
SDL_Surface *open_full_screen_or_window(SDL_Surface *(*full)(), SDL_Surface *(*window)())
{
    SDL_Surface *display = nullptr;
    if (fullscreen) {
        display = full();
        if (display == nullptr) {
            std::fprintf(stderr, "\nWarning: I could not set up fullscreen video for %dx%d mode.\n",
                         screen_width, screen_height);
            print_sdl_error();
            fullscreen = 0;
        }
    }
    if (!fullscreen) {
        display = window();
        if (display == nullptr) {
            std::fputs("\nError: I could not open the display.\n", stderr);
            print_sdl_error();
            die();
        }
    }
    return display;
}

// The desktop's modes, the reason being the game's own where SDL refuses even the
// picture's mode. The window first at its first size, then at 480x272.
SDL_Surface *open_desktop_full_screen()
{
    SDL_Surface *display = open_display_mode(1);
    if (display == nullptr)
        picture_mode_offered();
    return display;
}

SDL_Surface *open_desktop_window()
{
    SDL_Surface *display = open_window_else_at(screen_width, screen_height);
    if (display == nullptr)
        picture_mode_offered();
    return display;
}

// The page has one 480x272 canvas, which the browser scales; the game draws into a
// surface the platform gives it. The desktop has a window of the game's own (see
// platform/display).
void open_display()
{
    if (!display_switches()) {
        SDL_Surface *canvas = open_full_screen_or_window(
            [] { return set_vid_mode(SDL_FULLSCREEN | SDL_HWSURFACE); },
            [] { return set_vid_mode(0); });
        render::set_target(drawing_surface(canvas));
        return;
    }
    // Before the first mode is set, current_w and current_h give the desktop's size (0
    // where the video driver cannot tell).
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    const int desktop_w = info != nullptr ? info->current_w : 0;
    const int desktop_h = info != nullptr ? info->current_h : 0;
    note_desktop_size(desktop_w, desktop_h);
    const double scale = first_window_scale(display_settings.scale, desktop_w, desktop_h);
    set_window_size(int(screen_width * scale), int(screen_height * scale));

    use_display(open_full_screen_or_window(open_desktop_full_screen, open_desktop_window));
    render::set_display_hooks(reopen_display, settle_display);
    render::set_frame_hooks(show_picture, resize_window);
    if (fullscreen)
        settle_display(1);
}

// A picture of the data folder, opened as every file the game reads: only a plain file.
// Null when it cannot be read, with SDL's error set in the words SDL gives a picture it
// cannot open.
SDL_Surface *open_picture(const char *path)
{
    int error = 0;
    const int fd = open_regular_file(path, error);
    FILE *file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0)
            close(fd);
        if (fd < 0 && error == 0)
            SDL_SetError("Couldn't open %s: not a plain file", path);
        else
            SDL_SetError("Couldn't open %s", path);
        return nullptr;
    }
    return load_picture(file, path);
}

void load_background()
{
    SDL_Surface *picture = open_picture(background_path());
    if (picture == nullptr) {
        std::fprintf(stderr, "\nError: I could not open the background image:\n%s\n",
                     printable(background_path()).c_str());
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

// While a replay plays the window names it ("Shardfield - run.sfr (replay)"): the file's
// own name, without its folders, escaped and cut short.
void set_caption()
{
    const std::string &replay = replay_options.play_path;
    if (replay.empty()) {
        SDL_WM_SetCaption("Shardfield", "Shardfield");
        return;
    }
    const std::size_t slash = replay.find_last_of('/');
    const std::string name = cut_short(replay.substr(slash == std::string::npos ? 0 : slash + 1), 60);
    const std::string caption = "Shardfield - " + printable(name) +
                                (replay_options.timedemo ? " (timedemo)" : " (replay)");
    SDL_WM_SetCaption(caption.c_str(), "Shardfield");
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
    note_output(std::printf("Shardfield - Version %s\n", game_version));
}

void show_usage(FILE *stream, const char *program_name)
{
    const std::string name = printable(program_name);
    const int result = std::fprintf(stream,
                                    "Usage: %s {--help | --usage | --version | --copying }\n"
                                    "       %s [--fullscreen] [--nosound]\n\n"
                                    "Replays: %s [--seed N] [--record FILE]\n"
                                    "         %s {--replay FILE | --timedemo FILE}\n\n"
                                    "Settings: %s --settings FILE   (by default\n"
                                    "          ~/.config/shardfield/settings.ini)\n\n"
                                    "Checking: %s --verify FILE [--json]\n\n"
                                    "Scores: %s --scores [--json]\n"
                                    "        %s --replay FILE --frames FIRST-LAST\n\n",
                                    name.c_str(), name.c_str(), name.c_str(), name.c_str(),
                                    name.c_str(), name.c_str(), name.c_str(), name.c_str());
    if (stream == stdout)
        note_output(result);
}

std::size_t icon_mask_size(int width, int height)
{
    return static_cast<std::size_t>(height) * static_cast<std::size_t>((width + 7) / 8);
}

void setup(int argc, char **argv)
{
    set_program_shutdown(finish);  // a playback ends the program from within a loop
    parse_options(argc, argv);
    open_missing_standard_streams();  // before any file is opened, a replay's included
    // A replay checked without a display, settings or the saved game: it ends here.
    if (replay_options.verify)
        verify_command(background_path(), json_output);
    read_settings(settings_path, stderr);
    if (display_settings.fullscreen)
        fullscreen = 1;
    unsigned int seed = seed_given ? seed_option : wall_clock_seed();
    prepare_replay(seed);  // a replay to play brings its own
    // The only seeding: every random choice follows from it.
    std::srand(seed);
    apply_presentation_defaults();  // sdl12-compat reads its scale method in SDL_Init
    start_video();
    open_joystick();
    play::set_dpad_buttons(dpad_way);
    play::set_card_hook(controls_card_shower());
    open_display();
    load_background();
    seticon();
    set_caption();
}

// The page's one mode: 480x272 at 16 bits, double-buffered, in full screen when asked.
// (The desktop's window and full screen are platform/display's.)
SDL_Surface *set_vid_mode(Uint32 flags)
{
    if (!picture_mode_offered())
        return nullptr;
    return SDL_SetVideoMode(screen_width, screen_height, screen_depth,
                            SDL_HWSURFACE | SDL_DOUBLEBUF | (flags & SDL_FULLSCREEN));
}

void seticon()
{
    SDL_Surface *icon = open_picture(icon_path());
    if (icon == nullptr) {
        std::fprintf(stderr, "\nError: I could not load the icon image: %s\n",
                     printable(icon_path()).c_str());
        print_sdl_error();
        die();
    }
    // An icon larger than the window system takes would end the program with an X error.
    const long largest = largest_window_icon();
    if (largest > 0 && static_cast<long long>(icon->w) * icon->h > largest) {
        std::fprintf(stderr,
                     "\nWarning: The icon image %s (%d x %d) is too large for the window"
                     " system; the window keeps its usual icon.\n",
                     printable(icon_path()).c_str(), icon->w, icon->h);
        SDL_FreeSurface(icon);
        return;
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
    render::set_display_hooks(nullptr, nullptr);
    render::set_frame_hooks(nullptr, nullptr);
    SDL_FreeSurface(render::bkgd);
    render::set_background(nullptr);
    close_display();
    SDL_Quit();  // closes the joystick and the display as well
    render::set_target(nullptr);
    js = nullptr;
}

}  // namespace shardfield
