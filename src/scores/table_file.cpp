#include "scores/table_file.h"

#include "platform/file_lock.h"
#include "platform/platform.h"
#include "platform/printable.h"
#include "saved/file_write.h"
#include "saved/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace shardfield {

namespace {

std::string lock_path()
{
    const std::string table = table_path();
    return table.empty() ? "" : table + ".lock";
}

enum class file_text { none, text, unreadable };

// At most one byte more than a table may hold: a longer file is known to be too long.
file_text read_text(const std::string &path, std::string &text, int &error)
{
    const int fd = open_regular_file(path, error);
    if (fd < 0) {
        if (error == ENOENT || error == ENOTDIR)
            return file_text::none;
        if (error == 0) {
            struct stat info;
            if (lstat(path.c_str(), &info) != 0)
                return file_text::none;  // gone in between
        }
        return file_text::unreadable;  // error 0: something other than a plain file
    }
    error = read_at_most(fd, max_table_file_size + 1, text);
    close(fd);
    if (error != 0)
        return file_text::unreadable;
    return file_text::text;
}

std::string why(int error)
{
    return error != 0 ? std::strerror(error) : "it is no plain file";
}

// "scores.damaged-YYYYMMDDTHHMMSSZ", or with "-2", "-3" ... after it.
bool move_aside(const std::string &path, std::string &moved_to)
{
    std::string stamp = utc_text(std::time(nullptr));
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    for (int n = 1; n <= 100; ++n) {
        moved_to = path;  // piece by piece, as GCC 12 warns of a string added in front
        moved_to += ".damaged-";
        moved_to += stamp;
        if (n > 1) {
            moved_to += '-';
            moved_to += std::to_string(n);
        }
        if (rename_without_replacing(path, moved_to))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool write_table(const score_table &table)
{
    const std::string path = table_path();
    const std::string text = encode_table(table);
    remove_stale_replacements(path);
    replacement_file file;
    if (begin_replacement(path, file) &&
        commit_replacement(file, write_all(file.fd, reinterpret_cast<const unsigned char *>(
                                                        text.data()),
                                           text.size())
                                     ? 0
                                     : errno))
        return true;
    std::fprintf(stderr, "Warning: the score table in %s could not be written; it is kept as"
                         " it was.\n",
                 printable(path).c_str());
    return false;
}

// Removes each of the replays that no entry of the table keeps; only plain files, in the
// replays' folder, by the names the table allows.
void remove_replays_left(const std::set<std::string> &replays, const score_table &table)
{
    for (const std::string &replay : replays) {
        if (replay.empty() || keeps_replay(table, replay) || !is_replay_name(replay))
            continue;
        const std::string path = kept_replay_path(replay);
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(path.c_str());
        forget_kept_replay(replay);
    }
}

// A change of the table on disk: under the lock, made to the table the file holds now
// (change says whether it changed anything); the replays among `candidates` that no entry
// keeps afterwards are removed. False when the table could not be read or written.
bool change_table(const std::function<bool(score_table &)> &change,
                  std::set<std::string> candidates)
{
    if (!make_scores_folders())
        return false;
    const struct sigaction before = ignore_file_size_signal();
    begin_scores_change();
    const int lock = open_lock_file(lock_path(), true);
    if (lock >= 0)
        wait_for_file_byte(lock, 0);  // taken, or locks do not work here, or a copy is stuck
    score_table table;
    bool done = read_table(table, true) == table_read::table;
    if (done) {
        for (int i = 0; i < table.count; ++i)
            candidates.insert(table.entries[i].replay);
        const score_table was = table;
        if (change(table)) {
            done = write_table(table);
            remove_replays_left(candidates, done ? table : was);
        } else {
            remove_replays_left(candidates, table);
        }
    }
    if (lock >= 0)
        close(lock);
    end_scores_change();
    restore_file_size_signal(before);
    return done;
}

// Makes the folder at path (the owner's alone) and those above it up to an existing one.
bool make_folder(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) || (errno = ENOTDIR, false);
    const std::string above = folder_of(path);
    if (above != path && !make_folder(above))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string scores_folder()
{
    // A relative place would depend on where the game was started: the XDG rules say to
    // ignore it.
    const char *data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/shardfield";
    const std::string home = home_folder();
    return home.empty() ? "" : home + "/.local/share/shardfield";
}

std::string table_path()
{
    const std::string folder = scores_folder();
    return folder.empty() ? "" : folder + "/scores";
}

std::string replays_folder()
{
    const std::string folder = scores_folder();
    return folder.empty() ? "" : folder + "/replays";
}

std::string kept_replay_path(const std::string &replay)
{
    const std::string folder = replays_folder();
    return folder.empty() || replay.empty() ? "" : folder + "/" + replay;
}

bool make_scores_folders()
{
    const std::string folder = replays_folder();
    if (folder.empty()) {
        std::fputs("Warning: no home directory (HOME is unset and there is no password"
                   " entry); the score table is not kept.\n",
                   stderr);
        return false;
    }
    if (make_folder(folder))
        return true;
    std::fprintf(stderr, "Warning: the folder %s for the score table could not be made (%s).\n",
                 printable(folder).c_str(), std::strerror(errno));
    return false;
}

table_read read_table(score_table &table, bool move_damaged)
{
    table = {};
    const std::string path = table_path();
    if (path.empty())
        return table_read::table;
    std::string text;
    int error = 0;
    const file_text found = read_text(path, text, error);
    const std::string shown = printable(path);
    if (found == file_text::none)
        return table_read::table;
    if (found == file_text::unreadable) {
        std::fprintf(stderr,
                     "Warning: the score table in %s could not be read (%s); it is left as it"
                     " is, and no game enters it.\n",
                     shown.c_str(), why(error).c_str());
        return table_read::unreadable;
    }
    switch (decode_table(text, table)) {
    case table_text::table:
        return table_read::table;
    case table_text::later_version:
        std::fprintf(stderr,
                     "Warning: the score table in %s was written by a later version of"
                     " Shardfield; it is left as it is, and no game enters it.\n",
                     shown.c_str());
        return table_read::later_version;
    case table_text::damaged:
        break;
    }
    table = {};
    if (!move_damaged) {
        std::fprintf(stderr, "Warning: the score table in %s is damaged.\n", shown.c_str());
        return table_read::damaged;
    }
    std::string moved_to;
    if (move_aside(path, moved_to)) {
        std::fprintf(stderr,
                     "Warning: the score table in %s is damaged; it has been kept as %s, and a"
                     " new table begins.\n",
                     shown.c_str(), printable(moved_to).c_str());
        return table_read::table;
    }
    std::fprintf(stderr,
                 "Warning: the score table in %s is damaged and could not be moved aside (%s);"
                 " it is left as it is, and no game enters it.\n",
                 shown.c_str(), std::strerror(errno));
    return table_read::damaged;
}

bool add_to_table(const table_entry &entry, bool &entered)
{
    entered = false;
    const bool done = change_table(
        [&](score_table &table) {
            const score_table was = table;
            entered = insert_entry(table, entry);
            return entered && !(table.count == was.count && table.entries == was.entries);
        },
        {entry.replay});
    entered = entered && done;
    return done;
}

bool change_entry(const table_entry &was, const table_entry &now)
{
    return change_table(
        [&](score_table &table) {
            for (int i = 0; i < table.count; ++i)
                if (table.entries[i] == was) {
                    // Out and in again: its place may change with it.
                    for (int j = i; j + 1 < table.count; ++j)
                        table.entries[j] = table.entries[j + 1];
                    --table.count;
                    insert_entry(table, now);
                    return true;
                }
            return false;
        },
        {was.replay});
}

}  // namespace shardfield
