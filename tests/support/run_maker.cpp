// A recorded run made by a player of the tests' own: the game on the dummy driver, played
// frame by frame by a simple bot with a random generator of its own (the game's rand() is
// never touched), recorded as --record records it. For the checker's and the score
// server's tests and figures, which need runs of any length holding real games.
//
//   run_maker SEED FRAMES OUT.sfr [shoot|crash]
//
// SEED seeds the game (as --seed) and the bot. The bot starts a game from the title, turns,
// thrusts and fires at random (shoot), or thrusts into the asteroids holding Shift so that
// every ship comes back at once (crash: a game over within some 20 seconds of play); after
// a game over it starts the next. After FRAMES frames the window is closed, which ends the
// run and its recording with the program. HOME is where the state file goes: give it a
// folder of its own.
// Prints the games as the game itself saw them, one a line: "FIRST LAST SCORE LEVEL
// ENDING", frames counted from 1 over titles and games, ENDING "over" or "unfinished".
//
//   run_maker --edit moved|seed|cut IN.sfr OUT.sfr
//
// writes a copy of a replay with one thing changed, read and written with the game's own
// reader: the first press of a key of play moved into the next frame (prints that
// frame), a bit of the seed flipped, or the file cut off in the middle of its frames.
#include "play/game.h"
#include "play/world.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "saved/state_file.h"
#include "shardfield/setup.h"
#include "support/events.h"
#include "title/title.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint64_t bot_state = 0;  // the bot's own generator (xorshift64*), never the game's rand()

uint32_t bot_random(uint32_t n)
{
    bot_state ^= bot_state >> 12;
    bot_state ^= bot_state << 25;
    bot_state ^= bot_state >> 27;
    return uint32_t((bot_state * 0x2545F4914F6CDD1Dull) >> 33) % n;
}

bool crash = false;
long frames_left = 0;
long frames_played = 0;
bool turning_left = false, turning_right = false, thrusting = false, shifting = false;

void push(SDLKey key, Uint8 type)
{
    if (!push_event(key_event(key, type))) {
        std::fprintf(stderr, "run_maker: SDL refused an event: %s\n", SDL_GetError());
        std::exit(2);
    }
}

// A held key brought to the state wanted.
void hold(SDLKey key, bool &held, bool want)
{
    if (held != want)
        push(key, want ? SDL_KEYDOWN : SDL_KEYUP);
    held = want;
}

void play_frame()
{
    if (crash) {
        hold(SDLK_UP, thrusting, true);
        hold(SDLK_LSHIFT, shifting, true);
        if (bot_random(20) == 0)
            hold(SDLK_LEFT, turning_left, !turning_left);
        return;
    }
    switch (bot_random(30)) {
    case 0: hold(SDLK_LEFT, turning_left, true); hold(SDLK_RIGHT, turning_right, false); break;
    case 1: hold(SDLK_RIGHT, turning_right, true); hold(SDLK_LEFT, turning_left, false); break;
    case 2: hold(SDLK_LEFT, turning_left, false); hold(SDLK_RIGHT, turning_right, false); break;
    case 3: hold(SDLK_UP, thrusting, !thrusting); break;
    default: break;
    }
    if (bot_random(6) == 0) {
        push(SDLK_SPACE, SDL_KEYDOWN);
        push(SDLK_SPACE, SDL_KEYUP);
    }
}

// After every frame: the end of the run once FRAMES are played.
bool after_frame()
{
    ++frames_played;
    if (--frames_left != 0)
        return frames_left < 0;  // the window is closed once, after the last frame
    if (!push_event(quit_event()))
        std::exit(2);
    return true;
}

void let_go()
{
    hold(SDLK_LEFT, turning_left, false);
    hold(SDLK_RIGHT, turning_right, false);
    hold(SDLK_UP, thrusting, false);
    hold(SDLK_LSHIFT, shifting, false);
}

// --edit: the copy with one thing changed; 0 when written.
int edit(const std::string &how, const char *in_path, const char *out_path)
{
    using namespace shardfield;
    std::ifstream in(in_path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t at = 0;
    std::string error;
    replay_header header;
    if (!decode_header(data, bytes.size(), at, header, error)) {
        std::fprintf(stderr, "run_maker: %s\n", error.c_str());
        return 2;
    }
    const std::size_t body = at;
    if (how == "seed") {
        bytes[body - 3 - header.state.bytes.size() - 4] ^= 0x10;  // the seed's low byte
    } else if (how == "cut") {
        bytes.resize(body + (bytes.size() - body) / 2);
    } else if (how == "moved") {
        // The first press of a key of play (a turn, the engine, a shot) and the end of its
        // frame.
        uint32_t frame = 1;
        std::size_t press_at = 0, press_size = 0, end_at = 0;
        while (at < bytes.size()) {
            const std::size_t start = at;
            replay_record record;
            if (!decode_record(data, bytes.size(), at, frame, record, error) || record.kind == kind_end)
                break;
            const SDLKey key = record.event.key.keysym.sym;
            if (press_size == 0 && record.kind == kind_key_down &&
                (key == SDLK_SPACE || key == SDLK_UP || key == SDLK_LEFT || key == SDLK_RIGHT)) {
                press_at = start;
                press_size = at - start;
                std::printf("%u\n", unsigned(frame));
            }
            if (record.kind == kind_frame_end || record.kind == kind_frame_end_full) {
                if (press_size != 0) {
                    end_at = at;
                    break;
                }
                ++frame;
            }
        }
        if (end_at == 0) {
            std::fprintf(stderr, "run_maker: no key press to move\n");
            return 2;
        }
        const std::string press = bytes.substr(press_at, press_size);
        bytes.insert(end_at, press);
        bytes.erase(press_at, press_size);
    } else {
        std::fprintf(stderr, "run_maker: --edit takes moved, seed or cut\n");
        return 2;
    }
    std::ofstream(out_path, std::ios::binary) << bytes;
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--edit") == 0)
        return edit(argv[2], argv[3], argv[4]);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s SEED FRAMES OUT.sfr [shoot|crash]\n", argv[0]);
        return 2;
    }
    bot_state = std::strtoull(argv[1], nullptr, 10) * 0x9E3779B97F4A7C15ull + 1;
    frames_left = std::strtol(argv[2], nullptr, 10);
    crash = argc == 5 && std::strcmp(argv[4], "crash") == 0;
    setenv("SDL_VIDEODRIVER", "dummy", 1);

    char program[] = "shardfield", seed_option[] = "--seed", record_option[] = "--record";
    char *setup_argv[] = {program, seed_option, argv[1], record_option, argv[3], nullptr};
    shardfield::setup(5, setup_argv);
    shardfield::start_run();

    // main's loop, with title() and game() opened up into their frames.
    bool ending = false;
    for (;;) {
        title::begin_title();
        int wait = 20 + int(bot_random(40));  // a moment on the title, then Return
        do {
            if (!ending && --wait == 0) {
                push(SDLK_RETURN, SDL_KEYDOWN);
                push(SDLK_RETURN, SDL_KEYUP);
            }
            title::title_frame();
            ending = after_frame() || ending;
        } while (!title::title_done());
        if (title::title_quit())
            break;
        const long first = frames_played + 1;
        play::begin_game();
        do {
            if (!ending)
                play_frame();
            play::game_frame();
            ending = after_frame() || ending;
        } while (!play::done);
        let_go();
        const bool over = play::game_pending == 0;
        std::printf("%ld %ld %d %d %s\n", first, frames_played, int(play::score),
                    int(play::level), over ? "over" : "unfinished");
        if (play::end_game())
            break;
    }
    shardfield::save_state();
    shardfield::end_recording();
    shardfield::finish();
    return 0;
}
