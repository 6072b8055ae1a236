// saved/file_write: writes a file so that a failure never leaves half of it: the new
// bytes go to a fresh file beside the old one, which is synced and renamed over it only
// once complete. Used by the state file and the replay recorder; reports every failure
// with perror, naming the file the failing call was about. Also opens the files the game
// reads (the state file, the settings) without ever opening anything but a regular file.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

namespace shardfield {

// A file being written in place of target.
struct replacement_file {
    int fd = -1;             // the fresh file, open for writing; -1 when none is open
    std::string temp_path;   // "<target>.tmp-XXXXXX"
    std::string target;
};

// Creates the fresh file beside target with the read and write bits the old file has (or
// a plainly created file would get), and the owner's always. The name is created, never opened: nothing planted
// in the folder is written through or waited for. False, reported, when it cannot be,
// with errno saying why.
bool begin_replacement(const std::string &target, replacement_file &file);
// Writes all of data to fd; false, with errno set and nothing reported, when it cannot.
bool write_all(int fd, const unsigned char *data, std::size_t size);
// Ends the writing: unless error (an errno from writing, 0 when none) says it failed
// already, syncs and closes the file and renames it over target, then syncs the folder.
// On any failure the fresh file is removed, the old target stays as it was, and the
// failure is reported. True when the new file is in place; otherwise errno says why.
bool commit_replacement(replacement_file &file, int error);
// Closes and removes the fresh file, reporting nothing.
void abandon_replacement(replacement_file &file);
// A write cut short by a kill leaves its fresh file behind: removes those of target's
// pattern that are plain files of this user's with no other name (a write's own file has
// one link; another is a name of some file of the player's), untouched for a minute (a
// write of another copy may be under way); links and anything else are left alone, and
// unlinking never follows a link. Each write calls it first.
void remove_stale_replacements(const std::string &target);

// Gives the file at `from` the name `to`, unless that name is taken; false with errno set
// (EEXIST when it was taken) when it did not.
bool rename_without_replacing(const std::string &from, const std::string &to);

// A write past a file-size limit must fail with EFBIG and be reported, not end the program
// with SIGXFSZ: every write goes between these two.
struct sigaction ignore_file_size_signal();
void restore_file_size_signal(const struct sigaction &before);

// Opens path for reading when it is a regular file; -1 otherwise, error then being the
// errno of the failed open (or fstat), or 0 for something other than a regular file
// there. Anything else is passed over before it is opened (even a moment's reader at a
// FIFO lets a writer waiting there through), and the open does not block, should a FIFO
// take the name's place in between.
int open_regular_file(const std::string &path, int &error);
// Reads what fd holds, up to `most` bytes, into text (read again where a read is cut short
// or interrupted); 0, or the errno of a read that failed. A caller that asks for one byte
// more than it takes knows a file that goes on past that.
int read_at_most(int fd, std::size_t most, std::string &text);

// The folder path names its file in: "." for a bare name, "/" for one at the root.
std::string folder_of(const std::string &path);
// The name of the file path names, without its folder.
std::string name_of(const std::string &path);

// Reports a failure as perror does, "<path>: <system error text>", the path made
// printable; errno is error after.
void report_file_error(const std::string &path, int error);

}  // namespace shardfield
