// The desktop side of the browser pixel test: plays a scripted session on the dummy video
// driver with the game's own library, exactly as main's loop runs it but without the
// pacing, and writes the display surface at the frames the script asks for.
//
//   frame_dumper SEED SCRIPT OUTDIR [REPLAY]
//
// After the last step the state file is saved into HOME, as the page saves it when it is
// left. With REPLAY, the session is also recorded there as the game's --record records a
// run; it ends with the last whole frame before the end of the script.
// The script has one step a line, "FRAME ACTION [ARGS]", done while the game waits after
// frame FRAME has been shown (frames counted from 1 over titles and games alike), so that
// input given there reaches frame FRAME + 1:
//   N dump NAME       OUTDIR/NAME.raw: the 480x272 16-bit pixels, little-endian; and a line
//                     "NAME N LOOP SCORE LIVES LEVEL PENDING ANGLE" in OUTDIR/frames.txt
//   N down KEY        a key pressed (Right Left Up Return Space Shift Tab Backspace Escape P)
//   N up KEY          that key released
//   N press KEY       pressed and released
//   N click X Y       the left mouse button at (X, Y) of the game's 480x272 picture
//   N joy-down B      joystick button B pressed (the page: a gamepad's button)
//   N joy-up B        joystick button B released
//   N joy-axis A V    joystick axis A moved to V (-32768..32767)
//   N dpad-down B     a standard gamepad's d-pad button B (12 up, 13 down, 14 left, 15
//   N dpad-up B       right) pressed or released: in the page that button; here the
//                     button and the move of the joystick's hat that the page makes of it
//   N hide, N show    the window minimised and shown again (the page: hidden and shown)
//   N blur, N focus   the window's input focus lost and back
// "#" starts a comment. The run ends after the last step. The browser test
// (tests/web/browser_test.mjs) plays the same script on the page.
#include "play/game.h"
#include "play/world.h"
#include "render/target.h"
#include "replay/replay.h"
#include "saved/state_file.h"
#include "shardfield/setup.h"
#include "support/events.h"
#include "title/title.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct step_type {
    int frame;
    std::string action;
    std::string name;  // key or dump name
    int x, y;          // click: the point; joystick: button or axis, and the axis value
};

std::vector<step_type> steps;
std::size_t next_step = 0;
std::string out_dir;
FILE *frames_file = nullptr;
int shown = 0;
const char *loop_name = "title";
int hat = SDL_HAT_CENTERED;  // the ways of the hat the d-pad's buttons hold

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "frame_dumper: %s\n", message.c_str());
    std::exit(2);
}

SDLKey key_named(const std::string &name)
{
    static const struct {
        const char *name;
        SDLKey key;
    } keys[] = {{"Right", SDLK_RIGHT}, {"Left", SDLK_LEFT},     {"Up", SDLK_UP},
                {"Return", SDLK_RETURN}, {"Space", SDLK_SPACE}, {"Shift", SDLK_LSHIFT},
                {"Tab", SDLK_TAB},     {"Backspace", SDLK_BACKSPACE}, {"Escape", SDLK_ESCAPE},
                {"P", SDLK_p}};
    for (const auto &k : keys)
        if (name == k.name)
            return k.key;
    fail("unknown key " + name);
}

void read_script(const char *path)
{
    std::ifstream in(path);
    if (!in)
        fail(std::string("cannot read ") + path);
    std::string line;
    int previous = 0;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        step_type step{};
        if (!(words >> step.frame))
            continue;
        words >> step.action;
        if (step.action == "click" || step.action == "joy-axis")
            words >> step.x >> step.y;
        else if (step.action == "joy-down" || step.action == "joy-up" ||
                 step.action == "dpad-down" || step.action == "dpad-up")
            words >> step.x;
        else if (step.action != "hide" && step.action != "show" && step.action != "blur" &&
                 step.action != "focus")
            words >> step.name;
        if (!words || step.frame < previous)
            fail("bad step: " + line);
        previous = step.frame;
        steps.push_back(step);
    }
    if (steps.empty())
        fail("the script has no steps");
}

void dump(const std::string &name)
{
    const SDL_Surface *s = render::screen;
    std::vector<unsigned char> bytes;
    for (int y = 0; y < s->h; ++y) {
        const auto *row = static_cast<const Uint16 *>(static_cast<const void *>(
            static_cast<const Uint8 *>(s->pixels) + y * s->pitch));
        for (int x = 0; x < s->w; ++x) {
            bytes.push_back(static_cast<unsigned char>(row[x] & 0xff));
            bytes.push_back(static_cast<unsigned char>(row[x] >> 8));
        }
    }
    const std::string path = out_dir + "/" + name + ".raw";
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0)
        fail("cannot write " + path);
    std::fprintf(frames_file, "%s %d %s %d %d %d %d %d\n", name.c_str(), shown, loop_name,
                 int(play::score), int(play::lives), int(play::level), int(play::game_pending),
                 int(play::angle));
}

// After every frame: the script's steps for this frame; the end after the last one.
void after_frame()
{
    ++shown;
    for (; next_step < steps.size() && steps[next_step].frame == shown; ++next_step) {
        const step_type &step = steps[next_step];
        bool pushed = true;
        if (step.action == "dump") {
            dump(step.name);
        } else if (step.action == "down" || step.action == "up") {
            pushed = push_event(key_event(key_named(step.name),
                                          step.action == "down" ? SDL_KEYDOWN : SDL_KEYUP));
        } else if (step.action == "press") {
            pushed = push_event(key_event(key_named(step.name), SDL_KEYDOWN)) &&
                     push_event(key_event(key_named(step.name), SDL_KEYUP));
        } else if (step.action == "click") {
            pushed = push_event(mouse_button_event(step.x, step.y, SDL_BUTTON_LEFT,
                                                   SDL_MOUSEBUTTONDOWN)) &&
                     push_event(mouse_button_event(step.x, step.y, SDL_BUTTON_LEFT,
                                                   SDL_MOUSEBUTTONUP));
        } else if (step.action == "joy-down" || step.action == "joy-up") {
            pushed = push_event(joy_button_event(
                Uint8(step.x), step.action == "joy-down" ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP));
        } else if (step.action == "dpad-down" || step.action == "dpad-up") {
            const bool down = step.action == "dpad-down";
            constexpr int ways[] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
            if (step.x < 12 || step.x > 15)
                fail("not a button of the d-pad: " + std::to_string(step.x));
            const int way = ways[step.x - 12];
            hat = down ? hat | way : hat & ~way;
            pushed = push_event(joy_button_event(Uint8(step.x), down ? SDL_JOYBUTTONDOWN
                                                                     : SDL_JOYBUTTONUP)) &&
                     push_event(joy_hat_event(0, Uint8(hat)));
        } else if (step.action == "joy-axis") {
            pushed = push_event(joy_axis_event(Uint8(step.x), Sint16(step.y)));
        } else if (step.action == "hide" || step.action == "show") {
            pushed = push_event(active_event(step.action == "show", SDL_APPACTIVE));
        } else if (step.action == "blur" || step.action == "focus") {
            pushed = push_event(active_event(step.action == "focus", SDL_APPINPUTFOCUS));
        } else {
            fail("unknown action " + step.action);
        }
        if (!pushed)
            fail(std::string("SDL refused an event: ") + SDL_GetError());
    }
    if (next_step == steps.size()) {
        std::fclose(frames_file);
        shardfield::save_state();
        std::exit(0);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s SEED SCRIPT OUTDIR [REPLAY]\n", argv[0]);
        return 2;
    }
    const unsigned int seed = static_cast<unsigned int>(std::strtoul(argv[1], nullptr, 10));
    read_script(argv[2]);
    out_dir = argv[3];
    frames_file = std::fopen((out_dir + "/frames.txt").c_str(), "w");
    if (!frames_file)
        fail("cannot write into " + out_dir);

    char program[] = "shardfield", seed_option[] = "--seed", record_option[] = "--record";
    char *setup_argv[] = {program, seed_option, argv[1], record_option, argv[4], nullptr};
    shardfield::setup(argc == 5 ? 5 : 1, setup_argv);
    std::srand(seed);  // in place of the clock's seed; setup has drawn nothing yet
    shardfield::start_run();  // the state file, and the recording's start

    // main's loop, with title() and game() opened up into their frames.
    for (;;) {
        loop_name = "title";
        title::begin_title();
        do {
            title::title_frame();
            after_frame();
            title::title_frame_shown();
        } while (!title::title_done());
        if (title::title_quit())
            break;
        loop_name = "game";
        play::begin_game();
        do {
            play::game_frame();
            after_frame();
            play::frame_shown();
        } while (!play::done);
        if (play::end_game())
            break;
    }
    fail("the program quit before the script's last step");
}
