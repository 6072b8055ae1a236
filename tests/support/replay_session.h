// Test support: a scripted session of the game's own loops, in this process on the dummy
// driver over the real background: played plainly, recorded, or played back from its
// replay, with the screen and the game looked at as each pass begins. Used by the replay
// tests and the score table's.
#pragma once

#include "play/input.h"
#include "support/screen_fixture.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// The game as a pass began.
struct pass_state {
    int level, lives, pending, paused, minimised;
    bool operator==(const pass_state &) const = default;
};

// What one run of the loops showed, pass by pass.
struct session {
    std::vector<uint64_t> frames;         // the screen as each pass began, then at the end
    std::vector<pass_state> states;       // the game as each pass began
    std::vector<int> fullscreen_passes;   // the passes that began in full screen
    int status = -1;                      // a playback's end
};

struct scripted_event {
    uint32_t pass;  // pushed as this pass begins (passes count from 1)
    SDL_Event event;
};

extern std::vector<scripted_event> pushed;  // what the current run pushes
extern uint32_t copy_at;                    // the pass at which a copy of the replay so far is asked
extern std::string copy_path;
extern int copies_written;
extern session seen;
extern uint32_t passes;
// Called as each pass begins, before the replay's own hooks (null: nothing).
extern void (*at_each_pass)();
extern uint32_t plant_at;  // the pass after whose start a line the game never drew is drawn

uint64_t screen_digest();
SDL_Event key(SDLKey sym, Uint8 type = SDL_KEYDOWN, int mod = KMOD_NONE);
SDL_Event click(int x, int y);

// A continued game whose only asteroid drifts into the ship on its last life: a crash,
// the level advance it leaves behind and the game over, then a new game played with every
// kind of input, paused by key and by the window, switched to full screen and back, left
// for the title (minimised there for a while), continued, and the window closed.
std::vector<scripted_event> session_script();
// The viewer's keys during the playback: the game's own keys, a pause and its end in
// one pass, and a full-screen switch and back.
std::vector<scripted_event> viewer_script();

class ReplaySession : public ScreenTest {
protected:
    std::string home;
    std::string saved_home;

    void SetUp() override;
    void TearDown() override;
    // The world as a fresh program has it, in a window.
    static void fresh_world();
    // The saved game the session continues.
    void write_state();
    static void begin_session(const std::vector<scripted_event> &script);
    session play_plainly(unsigned int seed,
                         const std::vector<scripted_event> &script = session_script());
    session record(unsigned int seed, const std::string &path,
                   const std::vector<scripted_event> &script = session_script());
    session play_back(const std::string &path, const std::vector<scripted_event> &viewer);
};
