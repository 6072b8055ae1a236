// The state file as the real program meets it at start and exit, run as a separate
// process on the dummy driver and quit after a moment as if the window had been closed.
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string no_joystick = "\nWarning: No joysticks available.\n";
// What a run of the game leaves in its home.
const std::vector<std::string> lock_and_state{".shardfield-state", ".shardfield-state.lock"};

std::string not_saved_warning(const std::string &state)
{
    return "Warning: the game and the scores were not saved; " + state + " is kept as it was.\n";
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game started with HOME at home, quit after quit_after_ms. With a file_size_limit
// (in 1024-byte blocks) it runs under that ulimit, through bash.
ProgramRun run_game(const std::string &home, int file_size_limit = 0, int quit_after_ms = 300)
{
    ProgramSetup setup;
    setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
    setup.timeout_s = 20;
    setup.signal_after_ms = quit_after_ms;
    if (file_size_limit == 0)
        return run_program(SHARDFIELD_EXE, "shardfield", {}, setup);
    return run_program("/bin/bash", "bash",
                       {"-c", "ulimit -f " + std::to_string(file_size_limit) + " && exec \"$0\"",
                        SHARDFIELD_EXE},
                       setup);
}

// A fresh home in which the game has run once and saved: the folder, the state file's
// path and the bytes the game saved there.
struct saved_home {
    std::string home, state, bytes;
};

saved_home home_with_a_save()
{
    saved_home saved;
    saved.home = make_temp_home();
    saved.state = saved.home + "/.shardfield-state";
    EXPECT_EQ(run_game(saved.home).status, 0);
    saved.bytes = read_file(saved.state);
    EXPECT_EQ(saved.bytes.size(), 2766u);
    return saved;
}

// A FIFO where the game reads a file (the state file, also while recording, and a settings
// file) or opens one (the lock) is passed over instead of holding up the start, and the
// save at exit puts a regular state file in its place. A writer waits at the FIFO the whole time (through a
// second name, which the save leaves alone); any reader, even for a moment, would let it
// through, and only the test itself may do that at the end.
TEST(ProgramStateFile, FifoInItsPlaceIsPassedOver)
{
    struct fifo_case {
        const char *name;
        const char *fifo_at;             // in the home
        std::vector<std::string> args;   // "~" stands for the home
        std::string err_before;          // what comes before the joystick's warning
        std::string err_after = "";      // and after it
    };
    const fifo_case cases[] = {
        {"the state file", ".shardfield-state", {}, ""},
        {"the state file, recording", ".shardfield-state", {"--record", "~/run.sfr"}, ""},
        {"the settings", "settings.ini", {"--settings", "~/settings.ini"},
         "Warning: ~/settings.ini: not a plain file; the game starts with the default settings\n"},
        {"the lock", ".shardfield-state.lock", {}, "",
         "Warning: the lock file ~/.shardfield-state.lock is not a plain file of yours; copies of"
         " the game running at once are not told of each other, though none overwrites a game"
         " another has saved.\n"},
    };
    for (const fifo_case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = make_temp_home();
        const auto in_home = [&](std::string text) {
            for (std::size_t at; (at = text.find('~')) != std::string::npos;)
                text.replace(at, 1, home);
            return text;
        };
        const std::string state = home + "/.shardfield-state";
        const std::string fifo = home + "/fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(link(fifo.c_str(), (home + "/" + c.fifo_at).c_str()), 0);
        waiting_fifo_writer writer(fifo);
        std::vector<std::string> args;
        for (const std::string &arg : c.args)
            args.push_back(in_home(arg));
        ProgramSetup setup;
        setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
        setup.timeout_s = 20;
        setup.signal_after_ms = 1000;
        const ProgramRun run = run_program(SHARDFIELD_EXE, "shardfield", args, setup);
        EXPECT_FALSE(writer.release()) << "the game opened the FIFO";
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, in_home(c.err_before) + no_joystick + in_home(c.err_after));
        EXPECT_TRUE(std::filesystem::is_regular_file(state));
        EXPECT_EQ(std::filesystem::file_size(state), 2766u);
        remove_tree(home);
    }
}

// Under a file-size limit the save fails with its reason, not with SIGXFSZ, and a warning
// that nothing was saved: the old file stays byte for byte, the temporary file is gone,
// the status is 0.
TEST(ProgramStateFile, FileSizeLimitIsReportedAndKeepsTheOldFile)
{
    const auto [home, state, old_bytes] = home_with_a_save();

    const ProgramRun run = run_game(home, 1);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.err.rfind(no_joystick, 0), 0u) << run.err;
    EXPECT_TRUE(names_temporary_file(run.err.substr(no_joystick.size()), state,
                                     std::string(": ") + std::strerror(EFBIG) + "\n" +
                                         not_saved_warning(state)))
        << run.err;
    EXPECT_EQ(read_file(state), old_bytes);
    EXPECT_EQ(folder_entries(home), lock_and_state);
    remove_tree(home);
}

// A home whose name holds control characters: the warnings name the saved game with them
// escaped, so that the name cannot send the terminal a command.
TEST(ProgramStateFile, TheWarningsShowTheFilesNameEscaped)
{
    const std::string parent = make_temp_home();
    const std::string home = parent + "/\x1b]2;owned\x07\xc2\x9b";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const std::string state = home + "/.shardfield-state";
    ASSERT_EQ(run_game(home).status, 0);
    std::filesystem::resize_file(state, 2000);  // cut short: damaged
    const ProgramRun run = run_game(home);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, no_joystick + "Warning: the saved game in " + parent +
                           "/\\x1b]2;owned\\x07\\xc2\\x9b/.shardfield-state is damaged and has "
                           "been dropped; the scores are kept.\n");
    remove_tree(parent);
}

// The game's saved high score: the four bytes at 42, least significant first.
int32_t saved_high(const std::string &bytes)
{
    uint32_t high = 0;
    for (int k = 0; k < 4; ++k)
        high |= uint32_t{static_cast<unsigned char>(bytes[42 + k])} << (8 * k);
    return static_cast<int32_t>(high);
}

// A saved game the player cannot read (chmod 000) is reported at start and left exactly
// as it is at exit, where the game says that it saved nothing. Root reads any file, so
// there the game runs as the unprivileged "nobody".
TEST(ProgramStateFile, UnreadableFileIsLeftAsItIs)
{
    constexpr uid_t nobody = 65534;
    const auto [home, state, old_bytes] = home_with_a_save();
    ASSERT_EQ(chmod(state.c_str(), 0), 0);
    ProgramSetup setup;
    setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
    setup.timeout_s = 20;
    setup.signal_after_ms = 300;
    ProgramRun run;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(home.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(state.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown((state + ".lock").c_str(), nobody, nobody), 0);  // the player's own
        run = run_program("/usr/bin/setpriv", "setpriv",
                          {"--reuid=65534", "--regid=65534", "--clear-groups", SHARDFIELD_EXE},
                          setup);
    } else {
        run = run_program(SHARDFIELD_EXE, "shardfield", {}, setup);
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, no_joystick + "Warning: the saved game in " + state +
                           " could not be read (" + std::strerror(EACCES) +
                           "); it is left as it is, and this run will save nothing.\n"
                           "Warning: nothing was saved, so that " +
                           state + ", which could not be read, is left as it was.\n");
    struct stat info;
    ASSERT_EQ(stat(state.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0u);
    EXPECT_EQ(read_file(state), old_bytes);
    EXPECT_EQ(folder_entries(home), lock_and_state);
    remove_tree(home);
}

// Two copies on one home. The first holds the saved game while it runs: a second one
// started meanwhile says so and leaves the file as it is, and once the first has ended a
// third is told nothing. The first, quitting after another copy saved a higher high
// score, keeps that score.
TEST(ProgramStateFile, SecondCopyIsToldAndTheHighScoreNeverGoesDown)
{
    const auto [home, state, first_bytes] = home_with_a_save();
    ASSERT_EQ(saved_high(first_bytes), 0);

    ProgramRun first;
    std::thread first_copy([&] { first = run_game(home, 0, 2500); });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // well into its title
    struct stat before, after;
    ASSERT_EQ(stat(state.c_str(), &before), 0);
    const ProgramRun second = run_game(home);
    ASSERT_EQ(stat(state.c_str(), &after), 0);
    // A copy that has quit meanwhile saved a high score of 5000.
    std::string higher = first_bytes;
    for (int k = 0; k < 4; ++k)
        higher[42 + k] = static_cast<char>(5000u >> (8 * k));
    const std::string temp = state + ".other";
    {
        std::ofstream out(temp, std::ios::binary);
        out << higher;
    }
    ASSERT_EQ(rename(temp.c_str(), state.c_str()), 0);
    first_copy.join();

    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, no_joystick + "Warning: another copy of the game is running on the"
                                        " saved game in " + state +
                              "; this one will not save its game, only a higher high score.\n");
    EXPECT_EQ(after.st_ino, before.st_ino) << "the second copy rewrote the file";
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, no_joystick);
    EXPECT_EQ(saved_high(read_file(state)), 5000);
    const ProgramRun third = run_game(home);
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(third.err, no_joystick);
    EXPECT_EQ(folder_entries(home), lock_and_state);
    remove_tree(home);
}

// The bytes with a four-byte field at offset set to value.
std::string with_word(std::string bytes, std::size_t offset, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[offset + k] = static_cast<char>(value >> (8 * k));
    return bytes;
}

// Something at the lock's name that cannot serve as the lock (a link, a FIFO, a folder,
// another user's file): the copy says so and plays, and a game another copy saves while it
// runs (written here as such a copy writes it: a fresh file renamed into place) is kept at
// its end, with this one's higher high score in it and the "another copy" warning. What
// stands at the lock's name is left as it is.
TEST(ProgramStateFile, AGameAnotherCopySavedIsKeptWhenTheLockCannotBeUsed)
{
    constexpr uid_t nobody = 65534;
    struct lock_case {
        const char *name;
        std::function<void(const std::string &lock, const std::string &home)> plant;
    };
    std::vector<lock_case> cases = {
        {"a link",
         [](const std::string &lock, const std::string &home) {
             fs::create_symlink(home + "/elsewhere", lock);
         }},
        {"a FIFO", [](const std::string &lock, const std::string &) {
             ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
         }},
        {"a folder",
         [](const std::string &lock, const std::string &) { fs::create_directory(lock); }},
    };
    if (geteuid() == 0)
        cases.push_back({"another user's file", [&](const std::string &lock, const std::string &) {
                             std::ofstream(lock).close();
                             ASSERT_EQ(chown(lock.c_str(), nobody, nobody), 0);
                         }});
    for (const lock_case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [home, state, first_bytes] = home_with_a_save();
        const std::string lock = state + ".lock";
        fs::remove(lock);
        c.plant(lock, home);
        const fs::file_type lock_type = fs::symlink_status(lock).type();
        // This copy's saved game has the high score 7000; the other copy's game scored 4321
        // and holds a lower high score.
        {
            std::ofstream(state, std::ios::binary) << with_word(first_bytes, 42, 7000);
        }
        const std::string others = with_word(with_word(first_bytes, 38, 4321), 42, 500);
        std::thread other_copy([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            {
                std::ofstream(state + ".other", std::ios::binary) << others;
            }
            fs::rename(state + ".other", state);
        });
        const ProgramRun run = run_game(home, 0, 900);
        other_copy.join();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, no_joystick + "Warning: the lock file " + lock +
                               " is not a plain file of yours; copies of the game running at once"
                               " are not told of each other, though none overwrites a game"
                               " another has saved.\n"
                               "Warning: another copy of the game has saved its game in " + state +
                               " since this one loaded it; that game is kept, and only a higher"
                               " high score of this one's is saved.\n");
        const std::string saved = read_file(state);
        EXPECT_EQ(saved.substr(38, 4), others.substr(38, 4)) << "the other copy's score lost";
        EXPECT_EQ(saved_high(saved), 7000);
        EXPECT_TRUE(saved == with_word(others, 42, 7000)) << "the other copy's game changed";
        EXPECT_EQ(fs::symlink_status(lock).type(), lock_type);
        EXPECT_FALSE(fs::exists(home + "/elsewhere")) << "written through the link";
        remove_tree(home);
    }
}

}  // namespace
