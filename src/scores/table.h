// scores/table: the score table: the ten best games, each with its score, the player's
// name, the level reached, when it ended, the seed, and where its game lies in a replay
// kept beside the table. Owns the table's rules (which game ranks above which, what a name
// may hold) and its file format (docs/scores.md), as text in and out; reads and writes no
// file (scores/table_file does) and knows nothing of the game. Used by the rest of
// scores/, the settings (the name) and the page's calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace shardfield {

constexpr int table_size = 10;                      // entries a table holds
constexpr std::size_t max_name_length = 12;         // characters of a name
constexpr std::size_t max_replay_name_length = 64;  // of a kept replay's file name
constexpr int table_format = 1;                     // the version its file is written in
constexpr std::size_t max_table_file_size = 4096;   // bytes; a longer file is damaged

// One game in the table.
struct table_entry {
    int32_t score = 0;      // 1 and up
    int32_t level = 0;      // the level reached, 1 and up
    int64_t ended = 0;      // when the game ended: seconds since 1970-01-01 00:00 UTC
    uint32_t seed = 0;      // the run's seed
    std::string replay;     // the kept replay's file name in the replays' folder, or ""
    uint32_t first_frame = 0;  // the game in that replay (replay/games): its first frame,
    uint32_t last_frame = 0;   // and the frame that ended it; 0 and 0 without a replay
    bool continued = false;    // taken up from the saved game its run began with
    std::string name;       // the player's (see make_name)
    bool operator==(const table_entry &) const = default;
};

struct score_table {
    std::array<table_entry, table_size> entries{};
    int count = 0;  // entries[0 .. count - 1], best first
};

// Whether a ranks above b: the higher score; of two equal scores the game that ended first
// (it got there first); then by the other fields, so that the order is always the same.
bool ranks_above(const table_entry &a, const table_entry &b);

// Puts the entry in its place, the eleventh leaving the table; one that is there already
// (every field the same) is not put in twice. Returns the entry that left (or the new one
// when it did not make it), in `left`, and whether one left; the return is true when the
// entry is in the table now.
bool insert_entry(score_table &table, const table_entry &entry, table_entry *left = nullptr,
                  bool *one_left = nullptr);
// Whether the entry would be in the table were it put in.
bool would_enter(const score_table &table, const table_entry &entry);
// Whether an entry of the table keeps this replay.
bool keeps_replay(const score_table &table, const std::string &replay);

// A name as the table keeps it: the text's letters in capitals, its digits, and single
// spaces between words, 1 to 12 characters: the characters the vector font draws (a space
// draws nothing but keeps its room). False for anything else, name untouched.
bool make_name(std::string_view text, std::string &name);
// The name made of a login name: its letters in capitals and its digits, every run of
// other characters a space between them, cut to 12 characters; PLAYER when nothing is left.
std::string name_from_login(std::string_view login);
constexpr const char *unnamed_player = "PLAYER";

// A kept replay's file name: 1 to 64 letters, digits, '-', '_' or '.', ending in ".sfr",
// not beginning with '.': a name in the replays' folder, never a path.
bool is_replay_name(std::string_view name);

// When a game ended, as the file writes it: "2026-05-01T12:34:56Z".
std::string utc_text(int64_t seconds);
// And back; false for anything but such a text (of the years 1970 to 9999).
bool parse_utc(std::string_view text, int64_t &seconds);

// The file's text and back (docs/scores.md).
std::string encode_table(const score_table &table);
enum class table_text {
    table,          // read whole
    later_version,  // a format this game does not know: written by a later version
    damaged,        // anything else
};
table_text decode_table(std::string_view text, score_table &table);

}  // namespace shardfield
