// scores/table_file: the score table on disk, "$XDG_DATA_HOME/shardfield/scores" (else
// "~/.local/share/shardfield/scores"), and the replays kept beside it, in "replays/".
// Written as the saved game is (saved/file_write: a fresh file, synced, renamed into place)
// and kept from two copies of the game undoing each other as it is (platform/file_lock):
// each change holds the table's lock, reads the file again and makes its change to what it
// finds there. A damaged file is said so, kept under another name, and a new table begun;
// a file that cannot be read, or that a later version wrote, is said so and left alone.
// A kept replay goes once no entry keeps it. Used by scores/entries, the table's view and
// the listing; the page's store (web/) copies the same files.
#pragma once

#include "scores/table.h"

#include <string>

namespace shardfield {

// The folder of the table and its replays; "" when there is no home to put it in.
std::string scores_folder();
std::string table_path();     // "" without a folder
std::string replays_folder();  // "" without a folder
// The replay the table names so, in the replays' folder; "" for none.
std::string kept_replay_path(const std::string &replay);

enum class table_read {
    table,          // read whole (or there was none: an empty table)
    unreadable,     // there, but it could not be read (or it is no plain file)
    later_version,  // a later version of the game wrote it
    damaged,        // damaged, and left where it is (it could not be moved aside)
};

// Reads the table. A damaged file is reported and, with move_damaged, renamed to
// "scores.damaged-YYYYMMDDTHHMMSSZ" (a number after it when that is taken), the table then
// starting empty; without move_damaged (the listing) it is reported and left. Every other
// failure is reported too, naming the file.
table_read read_table(score_table &table, bool move_damaged = true);

// Puts the entry in the table on disk, under the lock, to the table the file holds then.
// True when the table was written, or had the entry already; `entered` says whether the
// entry is in the table now. A replay that no entry keeps after the change (that of the
// entry that left the table, or this one's when it did not get in) is removed. The
// folders are made when they are missing. False, reported, when the table could not be
// read or written: the entry is not in it.
bool add_to_table(const table_entry &entry, bool &entered);

// The entry `was`, which may be in the table, becomes `now` (its replay could not be
// kept): under the lock, as above. A replay no entry keeps any more is removed.
bool change_entry(const table_entry &was, const table_entry &now);

// Makes the folders where missing (the owner's alone may enter them); false, reported,
// when the replays' folder cannot be had.
bool make_scores_folders();

}  // namespace shardfield
