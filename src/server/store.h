// server/store: the board's storage. One schema, reached through SQLite (a file, the
// default) or PostgreSQL (a postgresql:// address, so that several server processes share
// one board), brought up to date by numbered migrations when it is opened. Each accepted
// run goes in whole in one transaction (its replay, the SHA-256 of the replay, the name,
// when it arrived, the seed, each game's score and level) or not at all. Owns the one
// connection of this process, used by one caller at a time; called by server/api and by
// --remove.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// A moment as the store writes it: UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_moment(long long unix_seconds);

// Opens (creating, for SQLite) the store at address and applies the migrations it lacks.
// False with the reason in error.
bool open_store(const std::string &address, std::string &error);
void close_store();
// The migrations there are, and the version of the store once opened.
int newest_migration();
int store_version();

// A game to go on the board, and what became of it.
struct game_entry {
    int number = 0;            // its place in its run, from 1
    int64_t score = 0;
    int64_t level = 0;
    int64_t first_frame = 0, last_frame = 0;
    std::string key;           // the same game in any copy of its run (server/run_facts)
    bool already = false;      // out: it was on the board already
    int64_t place = 0;         // out: its place on the board of all time, from 1
    int64_t daily_place = 0;   // out: its place on its day's board, 0 when none
};

struct run_entry {
    std::string sha256;        // of the replay's bytes, in hex
    std::string name;
    std::string arrived;       // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    int64_t seed = 0;
    int64_t frames = 0;
    std::string recorded_by;
    std::optional<std::string> daily_date;  // the day whose challenge it was played on
    std::vector<unsigned char> replay;
    std::vector<game_entry> games;
};

enum class store_result {
    stored,     // the run and its new games are in, committed
    duplicate,  // the same replay, or nothing but games already there: nothing stored
    failed,     // nothing stored (error says why)
};

// Stores the run and those of its games not yet on the board, in one transaction; fills
// in each game's already, place and daily_place, and the run's id.
store_result store_run(run_entry &run, int64_t &run_id, std::string &error);
// Is a replay with this SHA-256 on the board already?
bool has_replay(const std::string &sha256, std::string &error, bool &found);

struct board_entry {
    int64_t place = 0;
    std::string name;
    int64_t score = 0, level = 0;
    std::string arrived;
    std::optional<std::string> daily_date;
    int64_t run_id = 0;
    int number = 0;
};
// The best games of all time, or of the day `day` (YYYY-MM-DD), best first.
bool read_board(const std::optional<std::string> &day, int limit,
                std::vector<board_entry> &entries, std::string &error);
// The replay of run id: false when there is none (error empty) or on a failure.
bool read_replay(int64_t id, std::vector<unsigned char> &replay, std::string &error);

// The seed of day (YYYY-MM-DD): drawn from the system's random source the first time it is
// asked for, then the same for every process sharing the store.
bool daily_seed(const std::string &day, uint32_t &seed, std::string &error);

// Removes run id and its games. False when there is none (error empty) or on a failure.
bool remove_run(int64_t id, std::string &error);

}  // namespace server
