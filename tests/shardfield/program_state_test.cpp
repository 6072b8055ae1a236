// The state file as the real program meets it at start and exit, run as a separate
// process on the dummy driver and quit after a moment as if the window had been closed.
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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
// file) is passed over instead of holding up the start, and the save at exit puts a
// regular state file in its place. A writer waits at the FIFO the whole time (through a
// second name, which the save leaves alone); any reader, even for a moment, would let it
// through, and only the test itself may do that at the end.
TEST(ProgramStateFile, FifoInItsPlaceIsPassedOver)
{
    struct fifo_case {
        const char *name;
        const char *fifo_at;             // in the home
        std::vector<std::string> args;   // "~" stands for the home
        std::string err_before;          // what comes before the joystick's warning
    };
    const fifo_case cases[] = {
        {"the state file", ".shardfield-state", {}, ""},
        {"the state file, recording", ".shardfield-state", {"--record", "~/run.sfr"}, ""},
        {"the settings", "settings.ini", {"--settings", "~/settings.ini"},
         "Warning: ~/settings.ini: not a plain file; the game starts with the default settings\n"},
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
        std::atomic<bool> released_by_test{false};
        std::atomic<bool> reader_seen{false};
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            reader_seen = !released_by_test;
            if (fd >= 0)
                close(fd);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the writer at the FIFO
        std::vector<std::string> args;
        for (const std::string &arg : c.args)
            args.push_back(in_home(arg));
        ProgramSetup setup;
        setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
        setup.timeout_s = 20;
        setup.signal_after_ms = 1000;
        const ProgramRun run = run_program(SHARDFIELD_EXE, "shardfield", args, setup);
        released_by_test = true;
        const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        if (release >= 0)
            close(release);
        EXPECT_FALSE(reader_seen) << "the game opened the FIFO";
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, in_home(c.err_before) + no_joystick);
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

}  // namespace
