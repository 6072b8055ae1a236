// The score table on disk: where it lives, written whole or not at all, a damaged file
// kept aside and a new table begun, a file that cannot be read or that a later game wrote
// left as it is, two copies of the game adding entries at once keeping the best of both,
// and a kept replay removed once no entry keeps it.
#include "scores/table_file.h"

#include "support/child_process.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace shardfield;

namespace {

table_entry entry(int32_t score, std::string replay = "")
{
    table_entry e;
    e.score = score;
    e.level = 2;
    e.ended = 1777638896;
    e.seed = 9;
    e.replay = replay;
    e.first_frame = replay.empty() ? 0 : 10;
    e.last_frame = replay.empty() ? 0 : 20;
    e.name = "ALICE";
    return e;
}

class TableFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *h = std::getenv("HOME"))
            saved_home = h;
        home = make_temp_home();
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }

    void TearDown() override
    {
        setenv("HOME", saved_home.c_str(), 1);
        std::error_code ignored;
        fs::permissions(home, fs::perms::owner_all, ignored);
        remove_tree(home);
    }

    std::string folder() const { return home + "/.local/share/shardfield"; }
    std::string file() const { return folder() + "/scores"; }

    // The folder's files but the lock: the table, what was kept aside, the replays.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const std::string &name : folder_entries(folder()))
            if (name != "scores.lock")
                names.push_back(name);
        return names;
    }

    static bool add(const table_entry &e)
    {
        bool entered = false;
        return add_to_table(e, entered) && entered;
    }

    static std::string added_saying(const table_entry &e)
    {
        testing::internal::CaptureStderr();
        add(e);
        return testing::internal::GetCapturedStderr();
    }

    std::string saved_home;
    std::string home;
};

TEST_F(TableFileTest, TheTableLivesUnderTheDataHomeAndComesBack)
{
    EXPECT_EQ(table_path(), file());
    EXPECT_EQ(replays_folder(), folder() + "/replays");
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    EXPECT_EQ(table_path(), home + "/data/shardfield/scores");
    setenv("XDG_DATA_HOME", "relative/data", 1);  // the rules say to ignore it
    EXPECT_EQ(table_path(), file());
    unsetenv("XDG_DATA_HOME");

    score_table table;
    EXPECT_EQ(read_table(table), table_read::table);  // none yet: empty, and nothing made
    EXPECT_EQ(table.count, 0);
    EXPECT_FALSE(fs::exists(folder()));

    EXPECT_EQ(added_saying(entry(500)), "");
    EXPECT_EQ(added_saying(entry(900)), "");
    // The owner's alone, folders and file, as the saved game's file is.
    for (const std::string &path : {folder(), folder() + "/replays"}) {
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
    }
    struct stat info {};
    ASSERT_EQ(stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0600, 0600u);
    ASSERT_EQ(read_table(table), table_read::table);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[0], entry(900));
    EXPECT_EQ(read_file(file()), encode_table(table));
    EXPECT_EQ(files(), (std::vector<std::string>{"replays", "scores"}));
}

// A damaged table is said to be, kept byte for byte under another name, and a new table
// begins: the next game goes into it.
TEST_F(TableFileTest, ADamagedTableIsKeptAsideAndANewOneBegun)
{
    const std::string damages[] = {
        "",
        "Shardfield score table\n1\n500\t2\t2026-05-01T12:34:56Z\t9\t-\t0\t0\tnew\tALICE\n",
        "Shardfield score table\n1\nend\ngarbage",
        std::string(5000, 'x'),
        std::string("Shardfield score table\n1\0\nend\n", 30),
    };
    for (const std::string &damage : damages) {
        SCOPED_TRACE(damage.size());
        fs::remove_all(folder());
        fs::create_directories(folder());
        write_file(file(), damage);
        testing::internal::CaptureStderr();
        score_table table;
        table.count = 4;
        EXPECT_EQ(read_table(table), table_read::table);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(table.count, 0);
        std::vector<std::string> names = files();
        ASSERT_EQ(names.size(), 1u);
        const std::string kept = names[0];
        EXPECT_EQ(kept.rfind("scores.damaged-", 0), 0u) << kept;
        EXPECT_EQ(read_file(folder() + "/" + kept), damage);
        EXPECT_EQ(said, "Warning: the score table in " + file() +
                            " is damaged; it has been kept as " + folder() + "/" + kept +
                            ", and a new table begins.\n");
        EXPECT_TRUE(add(entry(700)));
        ASSERT_EQ(read_table(table), table_read::table);
        EXPECT_EQ(table.count, 1);
    }
    // Damaged twice in one second: the second is kept beside the first.
    write_file(file(), "damaged");
    score_table table;
    testing::internal::CaptureStderr();
    read_table(table);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(files().size(), 3u);  // the two kept aside, and the replays' folder
}

// Only said to be damaged where nothing may be moved (the listing): left as it is.
TEST_F(TableFileTest, TheListingLeavesADamagedTableWhereItIs)
{
    fs::create_directories(folder());
    write_file(file(), "damaged");
    testing::internal::CaptureStderr();
    score_table table;
    EXPECT_EQ(read_table(table, false), table_read::damaged);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: the score table in " + file() + " is damaged.\n");
    EXPECT_EQ(read_file(file()), "damaged");
}

// A table that cannot be read, or that a later game wrote, is left exactly as it is and
// no game enters it; said each time.
TEST_F(TableFileTest, ATableThatCannotBeReadIsLeftAlone)
{
    constexpr uid_t nobody = 65534;
    struct case_type {
        const char *name;
        void (*plant)(const std::string &file);
        int error;  // 0: a later version
        bool as_nobody;
    };
    const case_type cases[] = {
        {"no permission",
         [](const std::string &file) {
             write_file(file, "Shardfield score table\n1\nend\n");
             chmod(file.c_str(), 0);
         },
         EACCES, true},
        {"a folder there", [](const std::string &file) { fs::create_directory(file); }, -1, false},
        {"a FIFO there", [](const std::string &file) { mkfifo(file.c_str(), 0600); }, -1, false},
        {"a later version",
         [](const std::string &file) { write_file(file, "Shardfield score table\n2\nnew things\n"); },
         0, false},
    };
    for (const case_type &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder() + "/replays");
        c.plant(file());
        struct stat before {};
        ASSERT_EQ(lstat(file().c_str(), &before), 0);
        const child_run run = in_child([&] {
            if (c.as_nobody && geteuid() == 0) {
                chown(home.c_str(), nobody, nobody);
                for (const auto &p : fs::recursive_directory_iterator(home))
                    lchown(p.path().c_str(), nobody, nobody);
                if (setgid(nobody) != 0 || setuid(nobody) != 0)
                    return 2;
            }
            score_table table;
            const table_read read = read_table(table);
            bool entered = true;
            const bool added = add_to_table(entry(100), entered);
            return read != table_read::table && !added && !entered ? 0 : 3;
        });
        chown(home.c_str(), getuid(), getgid());
        EXPECT_EQ(run.status, 0);
        const std::string why = c.error > 0 ? std::strerror(c.error) : "it is no plain file";
        const std::string warning =
            c.error == 0 ? "Warning: the score table in " + file() +
                               " was written by a later version of Shardfield; it is left as"
                               " it is, and no game enters it.\n"
                         : "Warning: the score table in " + file() + " could not be read (" +
                               why + "); it is left as it is, and no game enters it.\n";
        EXPECT_EQ(run.errors, warning + warning);
        struct stat after {};
        ASSERT_EQ(lstat(file().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        for (const std::string &name : folder_entries(folder()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// A disk too full for the new table leaves the old one byte for byte and says so.
TEST_F(TableFileTest, AFullDiskKeepsTheTableAsItWas)
{
    // Long replay names, so that the table is larger than the limit below, and what is said
    // on standard error (a file too, in the child) is not.
    const std::string long_name(max_replay_name_length - 6, 'r');
    for (int score = 500; score < 509; ++score)
        ASSERT_TRUE(add(entry(score, long_name + std::to_string(score % 10) + ".sfr")));
    const std::string before = read_file(file());
    ASSERT_GT(before.size(), 1000u);
    const child_run run = in_child([&] {
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool entered = true;
        return !add_to_table(entry(900), entered) && !entered ? 0 : 3;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(names_temporary_file(run.errors, file(),
                                     std::string(": ") + std::strerror(EFBIG) +
                                         "\nWarning: the score table in " + file() +
                                         " could not be written; it is kept as it was.\n"))
        << run.errors;
    EXPECT_EQ(read_file(file()), before);
    for (const std::string &name : folder_entries(folder()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// Two copies of the game adding their games at the same moments keep the ten best of
// both: each change holds the lock and puts its entry into the table as it finds it.
TEST_F(TableFileTest, TwoCopiesEndingTogetherKeepTheBestOfBoth)
{
    fs::create_directories(folder() + "/replays");
    constexpr int each = 8;
    const auto copy = [&](int first_score) {
        return [=] {
            for (int i = 0; i < each; ++i) {
                const int score = first_score + 2 * i;
                const std::string replay = "r" + std::to_string(score) + ".sfr";
                write_file(kept_replay_path(replay), "replay");
                bool entered = false;
                if (!add_to_table(entry(score, replay), entered))
                    return 3;
            }
            return 0;
        };
    };
    // Both at once, round after round, so that their changes fall together.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(folder());
        fs::create_directories(folder() + "/replays");
        pid_t pid = fork();
        if (pid == 0)
            _exit(copy(1000)());
        const child_run other = in_child(copy(1001));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(other.status, 0);
        score_table table;
        ASSERT_EQ(read_table(table), table_read::table);
        ASSERT_EQ(table.count, table_size);
        for (int i = 0; i < table_size; ++i)
            EXPECT_EQ(table.entries[i].score, 1000 + 2 * each - 1 - i) << i;
        // The replays of the six that left are gone; those of the ten kept are there.
        std::vector<std::string> kept;
        for (int i = 0; i < table_size; ++i)
            kept.push_back(table.entries[i].replay);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(folder_entries(replays_folder()), kept);
    }
}

// A kept replay goes with the last entry that keeps it: not while another keeps it, never a
// file that is not a plain one, and one whose entry never got in is not kept either.
TEST_F(TableFileTest, AKeptReplayGoesWithItsLastEntry)
{
    fs::create_directories(folder() + "/replays");
    const auto there = [](const std::string &replay) {
        return fs::exists(fs::symlink_status(kept_replay_path(replay)));
    };
    write_file(kept_replay_path("shared.sfr"), "run");
    fs::create_symlink("/etc/passwd", kept_replay_path("link.sfr"));
    ASSERT_TRUE(add(entry(100, "shared.sfr")));
    ASSERT_TRUE(add(entry(110, "shared.sfr")));
    ASSERT_TRUE(add(entry(120, "link.sfr")));
    for (int score = 200; score < 207; ++score)
        ASSERT_TRUE(add(entry(score)));
    ASSERT_TRUE(add(entry(300)));  // 100 leaves; 110 keeps the run's replay
    EXPECT_TRUE(there("shared.sfr"));
    ASSERT_TRUE(add(entry(301)));  // 110 leaves, and the replay with it
    EXPECT_FALSE(there("shared.sfr"));
    ASSERT_TRUE(add(entry(302)));  // 120 leaves: a link is no replay of ours to remove
    EXPECT_TRUE(there("link.sfr"));

    write_file(kept_replay_path("late.sfr"), "run");
    bool entered = true;
    ASSERT_TRUE(add_to_table(entry(50, "late.sfr"), entered));
    EXPECT_FALSE(entered);
    EXPECT_FALSE(there("late.sfr"));

    // An entry that loses its replay: the replay goes when nothing else keeps it.
    score_table table;
    read_table(table);
    table_entry was = table.entries[0];
    write_file(kept_replay_path("best.sfr"), "run");
    was = entry(999, "best.sfr");
    ASSERT_TRUE(add(was));
    ASSERT_TRUE(change_entry(was, entry(999)));
    read_table(table);
    EXPECT_EQ(table.entries[0], entry(999));
    EXPECT_FALSE(there("best.sfr"));
}

}  // namespace
