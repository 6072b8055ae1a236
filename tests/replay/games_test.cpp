// The games a replay holds: found while the run is recorded and, the same, by playing its
// replay through unseen; a playback inside a run that stops verified with a game's last
// frame; and a run set aside for it that comes back exactly as it was.
#include "play/world.h"
#include "render/target.h"
#include "replay/games.h"
#include "replay/proof.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "support/child_process.h"
#include "support/events.h"
#include "support/replay_session.h"
#include "title/title.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace shardfield;

namespace {

std::vector<run_game> heard;  // the games over the live run told of

const std::string kept_replays = std::string(SHARDFIELD_SOURCE_DIR) + "/tests/replays/";

class ReplayGames : public ReplaySession {
protected:
    void TearDown() override
    {
        stop_following_games();
        ReplaySession::TearDown();
    }

    // The session recorded, its games heard as they end; then the replay's own listing.
    std::vector<run_game> record_hearing(const std::string &path,
                                            const std::vector<scripted_event> &script)
    {
        heard.clear();
        follow_games([](const run_game &game) { heard.push_back(game); });
        record(4242, path, script);
        stop_following_games();
        return heard;
    }

    static watch_outcome listing(const std::string &path)
    {
        return play_inside_run(path, {1, 0, false});
    }
};

// A new game of seven lives played to its end by a ship that never moves, holding Shift so
// that it comes back at once: then left on the title. Its end is found, not assumed.
std::vector<scripted_event> new_game_to_its_end()
{
    std::vector<scripted_event> s = {{5, key(SDLK_n)}, {6, key(SDLK_LSHIFT)}};
    for (uint32_t pass = 10; pass < 3000; pass += 500)
        s.push_back({pass, key(SDLK_a)});  // a key the game ignores, now and then
    s.push_back({3000, quit_event()});
    return s;
}

TEST_F(ReplayGames, AReplaysListingGivesTheGamesItsRunHeard)
{
    write_state();
    const std::string path = home + "/session.sfr";
    const std::vector<run_game> live = record_hearing(path, session_script());
    // The continued game crashes into its end before pass 190; the new one is still going
    // when the window closes, and is no game over.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_TRUE(live[0].continued);
    EXPECT_EQ(live[0].first_frame, 13u);  // CONTINUE clicked in the twelfth
    EXPECT_LT(live[0].last_frame, 190u);
    EXPECT_EQ(live[0].level, 2);
    EXPECT_GE(live[0].score, 500);

    const watch_outcome listed = listing(path);
    EXPECT_EQ(listed.result, watch_result::verified);
    EXPECT_EQ(listed.frame, 380u);
    EXPECT_EQ(listed.frames, 380u);
    ASSERT_EQ(listed.games.size(), 2u);
    EXPECT_EQ(listed.games[0], live[0]);
    EXPECT_EQ(listed.games[1].ending, game_ending::unfinished);  // the new one, left pending
    EXPECT_EQ(listed.games[1].first_frame, 191u);

    std::remove((home + "/.shardfield-state").c_str());
    const std::string fresh = home + "/fresh.sfr";
    const std::vector<run_game> ended = record_hearing(fresh, new_game_to_its_end());
    ASSERT_EQ(ended.size(), 1u) << "no game over in 3000 frames";
    EXPECT_FALSE(ended[0].continued);
    EXPECT_EQ(ended[0].first_frame, 6u);
    EXPECT_EQ(ended[0].ending, game_ending::over);
    EXPECT_EQ(listing(fresh).games, ended);

    // The kept replay of a game over, recorded by the game itself.
    const watch_outcome kept = listing(kept_replays + "game-over.sfr");
    EXPECT_EQ(kept.result, watch_result::verified);
    ASSERT_EQ(kept.games.size(), 1u);
    EXPECT_GT(kept.games[0].score, 4500);
    EXPECT_EQ(kept.games[0].ending, game_ending::over);
}

// Played from a game's first frame to its last, the playback ends verified there, having
// heard that game end; a replay that strays is caught at its frame; a file that is no
// replay says why.
TEST_F(ReplayGames, APlaybackStopsVerifiedWithTheGamesLastFrame)
{
    write_state();
    const std::string path = home + "/session.sfr";
    const run_game game = record_hearing(path, session_script()).at(0);
    const watch_outcome watched = play_inside_run(path, {game.first_frame, game.last_frame, false});
    EXPECT_EQ(watched.result, watch_result::verified);
    EXPECT_EQ(watched.frame, game.last_frame);
    ASSERT_FALSE(watched.games.empty());
    EXPECT_EQ(watched.games[0], game);

    // The seed changed: the title's letters fly in otherwise from the first frame.
    std::string bytes = read_file(path);
    const std::size_t seed_at = 8 + 2 + 1 + std::string(game_version).size();
    bytes[seed_at] = char(bytes[seed_at] ^ 1);
    write_file(home + "/strayed.sfr", bytes);
    testing::internal::CaptureStderr();
    const watch_outcome strayed = play_inside_run(home + "/strayed.sfr", {1, 0, false});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(strayed.result, watch_result::differs);
    EXPECT_EQ(strayed.frame, 1u);
    EXPECT_NE(said.find("the replay differs from the recorded game at frame 1"), std::string::npos)
        << said;

    write_file(home + "/none.sfr", "no replay");
    const watch_outcome none = play_inside_run(home + "/none.sfr", {1, 0, false});
    EXPECT_EQ(none.result, watch_result::unplayable);
    EXPECT_EQ(none.error, home + "/none.sfr: not a Shardfield replay");
}

// Whatever a playback inside the run does, the run comes back as it was taken: its world,
// its picture, its next rand() draws, its hooks, and the pass it was in.
TEST_F(ReplayGames, TheRunSetAsideComesBackExactly)
{
    write_state();
    const std::string path = home + "/session.sfr";
    record(4242, path, session_script());

    // A run of its own in the middle of its title, a game left pending, in a pass.
    play::event_hooks run_hooks;
    run_hooks.pass_begins = [] {};
    play::set_event_hooks(run_hooks);
    std::srand(99);
    title::begin_title();
    for (int i = 0; i < 30; ++i)
        title::title_frame();
    SDL_Event event;
    push_event(key(SDLK_a));
    ASSERT_TRUE(play::poll_event(event, play::input_context::title));
    play::game_pending = 1;
    play::score = 1234;
    const uint64_t world = world_hash();
    const uint64_t frame = frame_hash();

    EXPECT_EQ(play_inside_run(path, {1, 0, false}).result, watch_result::verified);

    EXPECT_EQ(world_hash(), world);
    EXPECT_EQ(frame_hash(), frame);
    EXPECT_TRUE(play::pass_under_way());
    EXPECT_EQ(play::current_event_hooks().pass_begins, run_hooks.pass_begins);
    EXPECT_EQ(render::frames_unseen, 0);
    const int next = std::rand();
    std::srand(99);
    title::begin_title();
    for (int i = 0; i < 30; ++i)
        title::title_frame();
    EXPECT_EQ(std::rand(), next);
    play::set_event_hooks({});
}

}  // namespace
