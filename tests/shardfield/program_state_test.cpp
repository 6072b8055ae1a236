// The state file as the real program meets it at start and exit, run as a separate
// process on the dummy driver and quit after a moment as if the window had been closed.
#include "shardfield/run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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

// A FIFO in the state file's place is passed over like a missing file instead of holding
// up the start, and the save at exit puts a regular file there. While the game runs, the
// test looks again and again for a reader waiting at the FIFO (a writer can open it only
// then), and there must never be one.
TEST(ProgramStateFile, FifoInItsPlaceIsPassedOver)
{
    const std::string home = make_temp_home();
    const std::string state = home + "/.shardfield-state";
    ASSERT_EQ(mkfifo(state.c_str(), 0600), 0);
    std::atomic<bool> reader_seen{false};
    std::thread watch([&] {
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int writer = open(state.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                // Once the save at exit has put a regular file there, anyone can open it:
                // the watch is over, with nothing seen, should it outlast the game.
                struct stat opened;
                reader_seen = fstat(writer, &opened) == 0 && S_ISFIFO(opened.st_mode);
                close(writer);
                return;
            }
        }
    });
    const ProgramRun run = run_game(home, 0, 1000);
    watch.join();
    EXPECT_FALSE(reader_seen) << "start-up waited at the FIFO";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, no_joystick);
    EXPECT_TRUE(std::filesystem::is_regular_file(state));
    EXPECT_EQ(std::filesystem::file_size(state), 2766u);
    remove_tree(home);
}

// Under a file-size limit the save fails with its reason, not with SIGXFSZ, and a warning
// that nothing was saved: the old file stays byte for byte, the temporary file is gone,
// the status is 0.
TEST(ProgramStateFile, FileSizeLimitIsReportedAndKeepsTheOldFile)
{
    const std::string home = make_temp_home();
    const std::string state = home + "/.shardfield-state";
    ASSERT_EQ(run_game(home).status, 0);
    const std::string old_bytes = read_file(state);
    ASSERT_EQ(old_bytes.size(), 2766u);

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

}  // namespace
