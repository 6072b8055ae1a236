#include "scores/entries.h"

#include "platform/platform.h"
#include "platform/printable.h"
#include "replay/replay.h"
#include "scores/table.h"
#include "scores/table_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace shardfield {

std::string player_name = unnamed_player;

namespace {

// The run's kept replay: one name for the run, given when its first game enters the table,
// each copy of the recording put in its place (the later holds the earlier games too).
std::string run_replay;          // its file name in the replays' folder, or "" before
bool run_replay_written = false;  // a copy of it has been written

// The entries whose copy is to be written at the next frame; two games never end in one.
constexpr int max_waiting = 4;
std::array<table_entry, max_waiting> waiting;
int waiting_count = 0;

// A name of its own for the run's replay, taken by making an empty file of that name, so
// that two copies of the game ending together never take the same one: the moment in UTC
// (with the page's tab, platform.h), then a number when that is taken. "" when none could
// be made.
std::string reserve_run_replay()
{
    std::string moment = utc_text(std::time(nullptr));  // YYYY-MM-DDTHH:MM:SSZ
    moment[10] = '-';
    moment.erase(16, 1);
    moment.erase(13, 1);
    moment.pop_back();
    for (int n = 1; n <= 100; ++n) {
        // Piece by piece: GCC 12 warns (-Wrestrict) of a string added in front of another.
        std::string name = "shardfield-";
        name += moment;
        name += replay_name_tag();
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += ".sfr";
        const int fd = open(kept_replay_path(name).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    std::fprintf(stderr, "Warning: no replay could be made in %s (%s).\n",
                 printable(replays_folder()).c_str(), std::strerror(errno));
    return "";
}

void without_replay(const table_entry &entry, const char *why)
{
    std::fprintf(stderr,
                 "Warning: the game of %d points is in the score table without its replay: %s.\n",
                 int(entry.score), why);
}

void copy_written(bool written)
{
    if (written) {
        run_replay_written = true;
        persist_kept_replay(run_replay);
    }
    for (int i = 0; i < waiting_count; ++i) {
        if (written)
            continue;
        table_entry alone = waiting[i];
        alone.replay.clear();
        alone.first_frame = alone.last_frame = 0;
        without_replay(waiting[i], ("it could not be written to " +
                                    printable(kept_replay_path(run_replay)))
                                       .c_str());
        change_entry(waiting[i], alone);
    }
    waiting_count = 0;
}

}  // namespace

void enter_game(const run_game &game)
{
    if (game.score <= 0)
        return;  // nothing to chase
    table_entry entry;
    entry.score = game.score;
    entry.level = game.level;
    entry.ended = std::time(nullptr);
    entry.seed = run_seed();
    entry.continued = game.continued;
    entry.name = player_name;
    score_table table;
    if (read_table(table) != table_read::table || !would_enter(table, entry))
        return;  // what stands in the way is said; or the game is not among the best
    const bool recorded = game.first_frame > 0 && make_scores_folders();
    if (recorded && run_replay.empty())
        run_replay = reserve_run_replay();
    if (recorded && !run_replay.empty()) {
        entry.replay = run_replay;
        entry.first_frame = game.first_frame;
        entry.last_frame = game.last_frame;
    }
    bool entered = false;
    if (!add_to_table(entry, entered) || !entered)
        return;
    if (entry.replay.empty()) {
        without_replay(entry, game.first_frame == 0 ? "the run's recording had ended"
                                                    : "no file could be made for it");
        return;
    }
    if (waiting_count == max_waiting) {
        copy_written(false);
        return;
    }
    waiting[waiting_count++] = entry;
    request_replay_copy(kept_replay_path(run_replay), copy_written);
}

void keep_games_in_table(game_listener listener)
{
    score_table table;
    read_table(table);
    follow_games(listener);
}

void forget_run_entries()
{
    run_replay.clear();
    run_replay_written = false;
    waiting_count = 0;
}

}  // namespace shardfield
