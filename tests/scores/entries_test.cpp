// A game over in a recorded run goes into the score table with its replay kept beside
// it, and watching it from the table over the title shows that game's own frames,
// verified, while the run goes on as if nothing had been watched: the same frames, and a
// replay of the run that plays back verified.
#include "play/game.h"
#include "play/world.h"
#include "render/target.h"
#include "replay/games.h"
#include "replay/replay.h"
#include "scores/entries.h"
#include "scores/table_file.h"
#include "scores/table_view.h"
#include "support/child_process.h"
#include "support/events.h"
#include "support/run_program.h"
#include "support/replay_session.h"
#include "title/title.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the table's view showed while it was up: the frames of the watched game, and the
// keys the player gives it as it goes (Return on the first picture, Escape once the
// watch has said how it went).
struct view_record {
    bool at_table = false;          // the table is up
    std::vector<uint64_t> watched;  // each frame shown while the replay played
    bool watch_asked = false;
    bool back_asked = false;
    std::string said;
};
view_record viewed;

void player_at_the_table()
{
    if (!viewed.at_table)
        return;
    if (shardfield::playing_back()) {
        viewed.watched.push_back(screen_digest());
        return;
    }
    if (!viewed.watch_asked) {
        viewed.watch_asked = true;
        push_event(key(SDLK_RETURN));
    } else if (!viewed.watched.empty() && !viewed.back_asked) {
        viewed.back_asked = true;
        viewed.said = shardfield::table_view.said;
        push_event(key(SDLK_ESCAPE));
    }
}

class ScoreTableRun : public ReplaySession {
protected:
    void TearDown() override
    {
        title::set_score_table_hook(nullptr);
        render::set_frame_hooks(nullptr, nullptr);
        shardfield::stop_following_games();
        shardfield::forget_run_entries();
        ReplaySession::TearDown();
    }

    // The run with the table in it, as main has it.
    static void keep_the_table()
    {
        shardfield::player_name = "TESTER";
        shardfield::keep_games_in_table();
        title::set_score_table_hook([] {
            viewed.at_table = true;
            shardfield::show_score_table();
            viewed.at_table = false;
        });
        render::set_frame_hooks(player_at_the_table, nullptr);
        viewed = {};
    }
};

// Continued at pass 12, the game is over by pass 189; H at pass 195 on the title.
std::vector<scripted_event> script(bool with_table)
{
    std::vector<scripted_event> s = {{12, click(240, 205)}, {200, quit_event()}};
    if (with_table)
        s.push_back({195, key(SDLK_h)});
    return s;
}

TEST_F(ScoreTableRun, AGameOverIsKeptAndWatchedWithItsOwnFrames)
{
    write_state();
    const session plain = play_plainly(4242, script(false));

    write_state();
    keep_the_table();
    const std::string path = home + "/run.sfr";
    const session recorded = record(4242, path, script(true));
    title::set_score_table_hook(nullptr);
    shardfield::stop_following_games();

    // The watch left the run as it was, frame for frame.
    ASSERT_EQ(recorded.frames.size(), plain.frames.size());
    for (std::size_t i = 0; i < plain.frames.size(); ++i)
        ASSERT_EQ(recorded.frames[i], plain.frames[i]) << "frame " << i + 1;
    EXPECT_EQ(recorded.states, plain.states);

    // The entry: the continued game, begun at pass 13, with its score and level.
    shardfield::score_table table;
    ASSERT_EQ(shardfield::read_table(table), shardfield::table_read::table);
    ASSERT_EQ(table.count, 1);
    const shardfield::table_entry &e = table.entries[0];
    int over = 0;  // the pass that ended the game: the first whose game is no longer pending
    while (over < 190 && plain.states[over].pending != 0)
        ++over;
    EXPECT_EQ(e.first_frame, 13u);
    EXPECT_EQ(e.last_frame, uint32_t(over));
    EXPECT_EQ(e.level, plain.states[over].level);
    EXPECT_GT(e.score, 500);
    EXPECT_TRUE(e.continued);
    EXPECT_EQ(e.name, "TESTER");
    EXPECT_EQ(e.seed, 4242u);
    ASSERT_FALSE(e.replay.empty());
    struct stat info {};
    EXPECT_EQ(stat(shardfield::kept_replay_path(e.replay).c_str(), &info), 0);

    // Watched: exactly the game's frames, first to last, and verified.
    EXPECT_EQ(viewed.said, "VERIFIED");
    ASSERT_EQ(viewed.watched.size(), std::size_t(e.last_frame - e.first_frame + 1));
    for (uint32_t f = e.first_frame; f <= e.last_frame; ++f)
        ASSERT_EQ(viewed.watched[f - e.first_frame], plain.frames[f - 1]) << "frame " << f;

    // The run's own replay, H and the watch in it, plays back verified.
    std::remove((home + "/.shardfield-state").c_str());
    const session replayed = play_back(path, {});
    EXPECT_EQ(replayed.status, 0);
    EXPECT_EQ(replayed.frames, plain.frames);
}

// A replay that cannot be written (here a folder stands at its name as the copy is due)
// costs neither the game nor its place in the table: the entry stays, without a replay, and
// that is said.
TEST_F(ScoreTableRun, AReplayThatCannotBeWrittenLeavesTheEntryWithoutIt)
{
    write_state();
    keep_the_table();
    // Once the game over has its entry and the empty file its replay will take the place
    // of, a folder that is not empty takes that name.
    at_each_pass = [] {
        const std::string folder = shardfield::replays_folder();
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return;
        const std::vector<std::string> names = folder_entries(folder);
        if (names.size() != 1 || !fs::is_regular_file(folder + "/" + names[0]) ||
            !read_file(folder + "/" + names[0]).empty())
            return;
        const std::string name = folder + "/" + names[0];
        std::remove(name.c_str());
        mkdir(name.c_str(), 0700);
        write_file(name + "/in the way", "");
    };
    testing::internal::CaptureStderr();
    record(4242, home + "/run.sfr", script(false));
    const std::string said = testing::internal::GetCapturedStderr();
    at_each_pass = nullptr;
    shardfield::score_table table;
    ASSERT_EQ(shardfield::read_table(table), shardfield::table_read::table);
    ASSERT_EQ(table.count, 1);
    const shardfield::table_entry &e = table.entries[0];
    EXPECT_GT(e.score, 500);
    EXPECT_EQ(e.replay, "");
    EXPECT_EQ(e.first_frame, 0u);
    EXPECT_NE(said.find("Warning: the game of " + std::to_string(e.score) +
                        " points is in the score table without its replay: it could not be"
                        " written to " + shardfield::replays_folder() + "/shardfield-"),
              std::string::npos)
        << said;
}

}  // namespace
