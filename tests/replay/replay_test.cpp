// Recording and playing back in the game's own loops, in this process on the dummy
// driver: a scripted session played plainly, recorded, and played back from its replay
// gives the same frame in every pass, and the viewer's keys and the recorded full-screen
// switches never reach the replayed game.
#include "play/game.h"
#include "play/input.h"
#include "play/window.h"
#include "play/world.h"
#include "render/line.h"
#include "render/target.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "saved/state_file.h"
#include "shardfield/settings.h"
#include "shardfield/setup.h"
#include "support/events.h"
#include "support/screen_fixture.h"
#include "title/title.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_program.h"

#include <sys/stat.h>

namespace {

// What one run of the loops showed, pass by pass.
// The game as a pass began.
struct pass_state {
    int level, lives, pending, paused, minimised;
    bool operator==(const pass_state &) const = default;
};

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

std::vector<scripted_event> pushed;  // what the current run pushes
uint32_t copy_at = 0;                // the pass at which a copy of the replay so far is asked
std::string copy_path;
int copies_written = 0;
session seen;
uint32_t passes = 0;
play::event_hooks inner;  // the replay's own hooks, which the watch wraps
uint32_t plant_at = 0;    // the pass after whose start a line the game never drew is drawn

uint64_t screen_digest()
{
    const SDL_Surface *s = render::screen;
    uint64_t h = 1469598103934665603u;
    for (int y = 0; y < s->h; ++y) {
        const auto *row = static_cast<const unsigned char *>(s->pixels) + y * s->pitch;
        for (int i = 0; i < s->w * s->format->BytesPerPixel; ++i)
            h = (h ^ row[i]) * 1099511628211u;
    }
    return h;
}

void watched_pass_begins()
{
    if (passes > 0)
        seen.frames.push_back(screen_digest());
    ++passes;
    seen.states.push_back({play::level, play::lives, play::game_pending, play::paused,
                           play::minimised});
    if (render::fullscreen)
        seen.fullscreen_passes.push_back(int(passes));
    for (const scripted_event &e : pushed)
        if (e.pass == passes)
            push_event(e.event);
    if (passes == copy_at)
        shardfield::request_replay_copy(copy_path, [](bool written) { copies_written += written; });
    if (inner.pass_begins != nullptr)
        inner.pass_begins();
    if (passes == plant_at)
        render::draw_line(10, 10, render::mkcolor(255, 255, 255), 40, 20,
                          render::mkcolor(255, 255, 255));
}

void watch()
{
    inner = play::current_event_hooks();
    play::event_hooks hooks = inner;
    hooks.pass_begins = watched_pass_begins;
    play::set_event_hooks(hooks);
}

struct playback_ended {
    int status;
};

[[noreturn]] void throw_ending(int status)
{
    throw playback_ended{status};
}

SDL_Event key(SDLKey sym, Uint8 type = SDL_KEYDOWN, int mod = KMOD_NONE)
{
    SDL_Event e = key_event(sym, type);
    e.key.keysym.mod = SDLMod(mod);
    return e;
}

SDL_Event click(int x, int y)
{
    return mouse_button_event(x, y, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN);
}

// A continued game whose only asteroid drifts into the ship on its last life: a crash,
// the level advance it leaves behind and the game over, then a new game played with every
// kind of input, paused by key and by the window, switched to full screen and back, left
// for the title (minimised there for a while), continued, and the window closed.
std::vector<scripted_event> session_script()
{
    std::vector<scripted_event> s = {
        {12, click(240, 205)},  // CONTINUE
        {190, key(SDLK_RETURN)},  // a new game after the game over
        {200, key(SDLK_RIGHT)},
        {215, key(SDLK_RIGHT, SDL_KEYUP)},
        {220, key(SDLK_UP)},
        {240, key(SDLK_UP, SDL_KEYUP)},
        {250, key(SDLK_p)},
        {260, key(SDLK_p)},
        {270, active_event(0, SDL_APPINPUTFOCUS)},
        {280, key(SDLK_LEFT)},  // only ends the pause
        {281, key(SDLK_LEFT, SDL_KEYUP)},
        {285, active_event(1, SDL_APPINPUTFOCUS)},
        {290, key(SDLK_F11)},
        {296, key(SDLK_RETURN, SDL_KEYDOWN, KMOD_LALT)},
        {300, joy_axis_event(0, -20000)},
        {310, joy_axis_event(0, 0)},
        {315, joy_button_event(1, SDL_JOYBUTTONDOWN)},
        {316, joy_button_event(1, SDL_JOYBUTTONUP)},
        {320, key(SDLK_ESCAPE)},
        {330, active_event(0, SDL_APPACTIVE)},
        {340, active_event(1, SDL_APPACTIVE)},
        {350, click(240, 205)},
        {380, quit_event()},
    };
    for (uint32_t pass = 205; pass < 268; pass += 7)
        s.push_back({pass, key(SDLK_RETURN)});
    return s;
}

// The viewer's keys during the playback: the game's own keys, a pause and its end in
// one pass, and a full-screen switch and back.
std::vector<scripted_event> viewer_script()
{
    return {
        {100, key(SDLK_RIGHT)},  {100, key(SDLK_RETURN)}, {101, key(SDLK_TAB)},
        {150, key(SDLK_p)},      {150, key(SDLK_p)},      {200, key(SDLK_F11)},
        {210, key(SDLK_F11)},    {260, click(240, 188)},  {261, joy_button_event(0, SDL_JOYBUTTONDOWN)},
    };
}

class ReplaySession : public ScreenTest {
protected:
    std::string home;
    std::string saved_home;

    void SetUp() override
    {
        ScreenTest::SetUp();
        SDL_Surface *picture = IMG_Load(shardfield::background_path());
        ASSERT_NE(picture, nullptr) << SDL_GetError();
        render::set_background(SDL_DisplayFormat(picture));
        SDL_FreeSurface(picture);
        render::set_display_hooks(set_display_mode_again, nullptr);
        if (const char *h = std::getenv("HOME"))
            saved_home = h;
        home = make_temp_home();
        setenv("HOME", home.c_str(), 1);
        shardfield::set_playback_ending(throw_ending);
    }

    void TearDown() override
    {
        shardfield::forget_replays();
        shardfield::set_playback_ending(nullptr);
        setenv("HOME", saved_home.c_str(), 1);
        remove_tree(home);
        SDL_FreeSurface(render::bkgd);
        render::set_background(nullptr);
        ScreenTest::TearDown();
    }

    // The world as a fresh program has it, in a window.
    static void fresh_world()
    {
        shardfield::drop_saved_game();
        play::score = play::high = 0;
        play::text_zoom = 0;
        std::memset(play::zoom_str, 0, sizeof play::zoom_str);
        play::frame_count = play::live_asteroids = play::done = play::quit = 0;
        play::turn_left = play::turn_right = play::thrust = play::force_respawn = 0;
        play::paused = play::minimised = 0;
        title::letters = {};
        title::letters_home = title::frame = title::done = title::quit = 0;
        title::outline = {};
        if (render::fullscreen)
            set_display_mode_again(0);
    }

    // The saved game the session continues.
    void write_state()
    {
        fresh_world();
        using namespace play;
        game_pending = lives = level = player_alive = 1;
        score = 500;
        high = 900;
        x = 240 * subpixels;
        y = 136 * subpixels;
        angle = 90;
        // Size 1, 30 pixels right of the ship, one pixel left every fourth frame.
        asteroids[0] = {1, 1, 270, 136, -1, 0, 0, 0, {}};
        for (int k = 0; k < render::asteroid_vertices; ++k)
            asteroids[0].shape[k] = {k % 3, 60 * k + 10};
        shardfield::state_path = home + "/.shardfield-state";
        shardfield::save_state();
        fresh_world();
    }

    static void run_loops()
    {
        for (;;) {
            if (title::title() != 0)
                break;
            if (play::game() != 0)
                break;
        }
    }

    static void begin_session(const std::vector<scripted_event> &script)
    {
        pushed = script;
        seen = {};
        passes = 0;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

    session play_plainly(unsigned int seed)
    {
        fresh_world();
        begin_session(session_script());
        std::srand(seed);
        shardfield::load_state();
        watch();
        play::unpaced = 1;
        run_loops();
        seen.frames.push_back(screen_digest());
        play::set_event_hooks({});
        play::unpaced = 0;
        return seen;
    }

    session record(unsigned int seed, const std::string &path,
                   const std::vector<scripted_event> &script = session_script())
    {
        fresh_world();
        begin_session(script);
        shardfield::replay_options.record_path = path;
        shardfield::prepare_replay(seed);
        std::srand(seed);
        shardfield::start_run();
        watch();
        play::unpaced = 1;
        run_loops();
        shardfield::end_playback();
        shardfield::end_recording();
        seen.frames.push_back(screen_digest());
        shardfield::forget_replays();
        return seen;
    }

    session play_back(const std::string &path, const std::vector<scripted_event> &viewer)
    {
        fresh_world();
        begin_session(viewer);
        shardfield::replay_options.play_path = path;
        shardfield::replay_options.timedemo = true;
        unsigned int seed = 0;
        shardfield::prepare_replay(seed);
        std::srand(seed);
        shardfield::start_run();
        watch();
        try {
            run_loops();
            shardfield::end_playback();
        } catch (const playback_ended &ended) {
            seen.status = ended.status;
        }
        seen.frames.push_back(screen_digest());
        shardfield::forget_replays();
        return seen;
    }
};

TEST_F(ReplaySession, RecordedAndPlayedBackGivesTheGameFrameForFrame)
{
    write_state();
    const std::string path = home + "/session.sfr";
    const session plain = play_plainly(4242);
    const session recorded = record(4242, path);
    // The state file goes: the playback starts from the state the replay holds.
    std::remove((home + "/.shardfield-state").c_str());
    const session replayed = play_back(path, viewer_script());

    // The session is the one meant: the crash leaves level 2 with no life, the game is
    // over before the new one, the pauses and the minimised title last as long as planned.
    ASSERT_EQ(plain.frames.size(), 380u);
    const auto state_at = [&](int pass) { return plain.states[pass - 1]; };
    int crash = 0;
    while (crash < 190 && !(state_at(crash + 1).level == 2 && state_at(crash + 1).lives == 0))
        ++crash;
    EXPECT_LT(crash, 100) << "no crash into level 2";
    EXPECT_EQ(state_at(189).pending, 0) << "no game over";
    for (int pass = 251; pass <= 260; ++pass)
        EXPECT_EQ(state_at(pass).paused, play::pause_by_key) << pass;
    for (int pass = 271; pass <= 280; ++pass)
        EXPECT_EQ(state_at(pass).paused, play::pause_by_window) << pass;
    for (int pass = 331; pass <= 340; ++pass)
        EXPECT_EQ(state_at(pass).minimised, 1) << pass;
    EXPECT_EQ(state_at(380).pending, 1);

    EXPECT_EQ(recorded.frames, plain.frames) << "recording changed the game";
    EXPECT_EQ(recorded.states, plain.states);
    EXPECT_EQ(replayed.status, 0);
    ASSERT_EQ(replayed.frames.size(), plain.frames.size());
    for (std::size_t i = 0; i < plain.frames.size(); ++i)
        ASSERT_EQ(replayed.frames[i], plain.frames[i]) << "frame " << i + 1;
    EXPECT_EQ(replayed.states, plain.states);

    // The recorded game switched at 290 and back at 296; the playback switched only at the
    // viewer's keys, at 200 and back at 210.
    std::vector<int> recorded_switch, viewer_switch;
    for (int pass = 291; pass <= 296; ++pass)
        recorded_switch.push_back(pass);
    for (int pass = 201; pass <= 210; ++pass)
        viewer_switch.push_back(pass);
    EXPECT_EQ(recorded.fullscreen_passes, recorded_switch);
    EXPECT_EQ(replayed.fullscreen_passes, viewer_switch);
}

// Played with keys of the player's own (a settings file), the session records the game's
// own keys: the replay plays back without those settings, frame for frame the plain game.
TEST_F(ReplaySession, AReplayHoldsTheGamesKeysWhateverThePlayerPressed)
{
    write_state();
    const std::string path = home + "/mine.sfr";
    const session plain = play_plainly(4242);

    FILE *quiet = std::fopen("/dev/null", "w");
    ASSERT_EQ(shardfield::read_settings_text("keys.ini",
                                             "rotate_left = a\nrotate_right = d\nthrust = w\n"
                                             "fire = k, button 1\npause = o\nback_to_title = q\n",
                                             quiet),
              0);
    std::fclose(quiet);
    std::vector<scripted_event> mine = session_script();
    for (scripted_event &e : mine) {
        if (e.event.type != SDL_KEYDOWN && e.event.type != SDL_KEYUP)
            continue;
        SDLKey &sym = e.event.key.keysym.sym;
        const bool plain_key = e.event.key.keysym.mod == KMOD_NONE;
        if (sym == SDLK_LEFT) sym = SDLK_a;
        else if (sym == SDLK_RIGHT) sym = SDLK_d;
        else if (sym == SDLK_UP) sym = SDLK_w;
        else if (sym == SDLK_p) sym = SDLK_o;
        else if (sym == SDLK_ESCAPE) sym = SDLK_q;
        else if (sym == SDLK_RETURN && plain_key && e.pass >= 200) sym = SDLK_k;  // in play
    }
    const session recorded = record(4242, path, mine);
    shardfield::reset_settings();
    EXPECT_EQ(recorded.frames, plain.frames) << "the player's keys played another game";

    std::remove((home + "/.shardfield-state").c_str());
    const session replayed = play_back(path, {});
    EXPECT_EQ(replayed.status, 0);
    EXPECT_EQ(replayed.frames, plain.frames);
}

// The controls card, opened on the title and in play with keys of the player's own, is no
// part of what the replay checks: watched with other keys (whose card differs), the replay
// plays back verified, frame for frame.
TEST_F(ReplaySession, TheControlsCardIsNoPartOfTheProof)
{
    write_state();
    const std::string path = home + "/card.sfr";
    std::vector<scripted_event> script = session_script();
    for (const scripted_event &e : {scripted_event{5, key(SDLK_F1)}, scripted_event{8, key(SDLK_a)},
                                    scripted_event{222, key(SDLK_F1)},
                                    scripted_event{226, key(SDLK_q)}})
        script.push_back(e);
    FILE *quiet = std::fopen("/dev/null", "w");
    ASSERT_EQ(shardfield::read_settings_text("keys.ini", "fire = x\n", quiet), 0);
    std::fclose(quiet);
    const session recorded = record(4242, path, script);
    shardfield::reset_settings();
    EXPECT_EQ(recorded.states[6].paused, 0);
    EXPECT_EQ(recorded.states[223].paused, play::pause_by_card);
    EXPECT_EQ(recorded.states[227].paused, 0);

    std::remove((home + "/.shardfield-state").c_str());
    const session replayed = play_back(path, {});
    EXPECT_EQ(replayed.status, 0);
    EXPECT_EQ(replayed.frames, recorded.frames);
    EXPECT_EQ(replayed.states, recorded.states);
}

// A copy of the replay asked for mid-game (the page's "save the replay") is a whole replay
// of the run so far: it plays back verified, frame for frame, and ends where it was taken
// while the recording goes on to its own end.
TEST_F(ReplaySession, ACopyTakenMidGamePlaysBackToWhereItWasTaken)
{
    write_state();
    const std::string path = home + "/session.sfr";
    copy_path = home + "/copy.sfr";
    copy_at = 230;
    copies_written = 0;
    const session recorded = record(4242, path);
    copy_at = 0;
    EXPECT_EQ(copies_written, 1);
    const session copied = play_back(copy_path, {});
    EXPECT_EQ(copied.status, 0);
    // Frames 1 to 229 as the passes after them began, then the screen at the end: the
    // copy was taken as pass 230 began, and its playback stops there.
    ASSERT_EQ(copied.frames.size(), 230u);
    for (std::size_t i = 0; i < 229; ++i)
        ASSERT_EQ(copied.frames[i], recorded.frames[i]) << "frame " << i + 1;
    EXPECT_EQ(copied.frames[229], recorded.frames[228]);
    EXPECT_EQ(play_back(path, {}).status, 0);
}

// A copy longer than the recorder's buffer (64 KiB) is whole: a title given a hundred keys
// it ignores each frame, copied as its last pass begins.
TEST_F(ReplaySession, ACopyLongerThanTheRecordersBufferIsWhole)
{
    std::vector<scripted_event> script;
    for (uint32_t pass = 1; pass < 150; ++pass)
        for (int i = 0; i < 100; ++i)
            script.push_back({pass, key(SDLK_a)});
    script.push_back({150, quit_event()});
    copy_path = home + "/copy.sfr";
    copy_at = 149;
    copies_written = 0;
    record(7, home + "/session.sfr", script);
    copy_at = 0;
    EXPECT_EQ(copies_written, 1);
    struct stat info {};
    ASSERT_EQ(stat(copy_path.c_str(), &info), 0);
    EXPECT_GT(info.st_size, 65536);
    const session copied = play_back(copy_path, {});
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.frames.size(), 149u);
}

// A picture that differs while the world does not, in frames between the full checks (a
// paused game's, which no later frame draws over until the pause ends), is caught at its
// first frame. Switches of the display during the recorded pause, which drew the pause
// again there and not in the playback, change nothing the proof looks at.
TEST_F(ReplaySession, APictureThatDiffersBetweenTheFullChecksIsCaughtAtItsFrame)
{
    const std::vector<scripted_event> script = {
        {20, key(SDLK_RETURN)},  // a new game
        {60, key(SDLK_p)},      {65, key(SDLK_F11)}, {70, key(SDLK_F11)},
        {72, key(SDLK_RETURN, SDL_KEYDOWN, KMOD_LALT)}, {74, key(SDLK_RETURN, SDL_KEYDOWN, KMOD_LALT)},
        {80, key(SDLK_p)},      {120, quit_event()},
    };
    const std::string path = home + "/paused.sfr";
    const session recorded = record(7, path, script);
    ASSERT_EQ(recorded.states[75 - 1].paused, play::pause_by_key);
    ASSERT_FALSE(recorded.fullscreen_passes.empty());
    const session replayed = play_back(path, {});
    EXPECT_EQ(replayed.status, 0);
    EXPECT_EQ(replayed.frames, recorded.frames);

    plant_at = 75;
    const session planted = play_back(path, {});
    plant_at = 0;
    EXPECT_EQ(planted.status, 1);
    // Stopped as pass 76 began, at the check of frame 75.
    EXPECT_EQ(planted.frames.size(), 76u);
}

// The replays kept in tests/replays hold what they are kept for.
TEST_F(ReplaySession, KeptReplaysHoldWhatTheyAreKeptFor)
{
    const auto any = [](const session &s, auto &&what) {
        return std::any_of(s.states.begin(), s.states.end(), what);
    };
    struct story {
        const char *name;
        std::function<void(const session &)> check;
    };
    const story stories[] = {
        {"title",
         [&](const session &s) {
             EXPECT_FALSE(any(s, [](const pass_state &p) { return p.pending != 0; }));
             EXPECT_EQ(title::letters_home, title::logo_length) << "the title never settled";
         }},
        {"play",
         [&](const session &s) {
             EXPECT_TRUE(any(s, [](const pass_state &p) { return p.paused == play::pause_by_key; }));
             EXPECT_TRUE(any(s, [](const pass_state &p) { return p.paused == play::pause_by_window; }));
             EXPECT_TRUE(s.fullscreen_passes.empty()) << "a recorded switch was played";
             EXPECT_EQ(play::game_pending, 1);
         }},
        {"level",
         [&](const session &s) {
             EXPECT_EQ(s.states.front().level, 1);
             EXPECT_TRUE(any(s, [](const pass_state &p) { return p.level == 2 && p.lives == 3; }));
         }},
        {"game-over",
         [&](const session &s) {
             for (int lives : {1, 0})
                 EXPECT_TRUE(any(s, [&](const pass_state &p) { return p.lives == lives; })) << lives;
             EXPECT_EQ(play::game_pending, 0);
             EXPECT_GT(play::high, 4500);
         }},
    };
    for (const story &st : stories) {
        SCOPED_TRACE(st.name);
        const session s = play_back(std::string(SHARDFIELD_SOURCE_DIR) + "/tests/replays/" +
                                        st.name + ".sfr",
                                    {});
        EXPECT_EQ(s.status, 0);
        st.check(s);
    }
}

}  // namespace
