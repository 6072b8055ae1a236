// Replays with the real program on the dummy driver: the kept replays (tests/replays, made
// by the game itself) play back verified; a replay with an event moved by a frame or its
// seed changed is caught at that frame; a playback leaves the player's state file alone;
// every end of the program ends a recording, and a recording that cannot be written says
// so and leaves the older file, and the saved game, as they were.
#include "replay/replay_file.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace shardfield;

namespace {

const std::string no_joystick = "\nWarning: No joysticks available.\n";
const std::string replays = std::string(SHARDFIELD_SOURCE_DIR) + "/tests/replays/";
const char *const kept_replays[] = {"title", "play", "level", "game-over"};

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class ReplayProgram : public ::testing::Test {
protected:
    std::string home = make_temp_home();
    void TearDown() override { remove_tree(home); }

    ProgramRun run(const std::vector<std::string> &args, int signal_after_ms = 0,
                   int signal = SIGTERM)
    {
        ProgramSetup setup;
        setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
        setup.timeout_s = 60;
        setup.signal_after_ms = signal_after_ms;
        setup.signal = signal;
        return run_program(SHARDFIELD_EXE, "shardfield", args, setup);
    }

    ProgramRun timedemo(const std::string &path) { return run({"--timedemo", path}); }
};

// "FILE: N frames in S seconds, F frames per second, verified"; the seconds, or -1.
double verified_seconds(const ProgramRun &run, const std::string &path)
{
    const std::string prefix = path + ": ";
    if (run.out.rfind(prefix, 0) != 0)
        return -1;
    unsigned frames = 0;
    double seconds = -1, rate = 0;
    int end = 0;
    const std::string rest = run.out.substr(prefix.size());
    if (std::sscanf(rest.c_str(), "%u frames in %lf seconds, %lf frames per second, verified\n%n",
                    &frames, &seconds, &rate, &end) != 3 ||
        std::size_t(end) != rest.size())
        return -1;
    return seconds;
}

uint32_t frames_of(const std::string &bytes)
{
    replay_contents contents;
    std::string error;
    EXPECT_TRUE(check_replay(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                             contents, error))
        << error;
    return contents.end.frames;
}

TEST_F(ReplayProgram, KeptReplaysPlayBackVerified)
{
    for (const char *name : kept_replays) {
        SCOPED_TRACE(name);
        const std::string path = replays + name + ".sfr";
        const ProgramRun played = timedemo(path);
        EXPECT_EQ(played.status, 0);
        EXPECT_EQ(played.err, no_joystick);
        EXPECT_GE(verified_seconds(played, path), 0.0) << played.out;
    }
    EXPECT_TRUE(folder_entries(home).empty()) << "a playback left something in HOME";
}

// The timedemo does not wait: the play replay, over nine seconds long with pauses, plays
// in a fraction of that. --replay keeps the pace of 50 frames a second.
TEST_F(ReplayProgram, TimedemoSkipsTheWaitsAndReplayKeepsThePace)
{
    const std::string play = replays + "play.sfr";
    const double seconds = verified_seconds(timedemo(play), play);
    EXPECT_GE(seconds, 0.0);
    EXPECT_LT(seconds, frames_of(read_file(play)) / 50.0 / 3);

    const std::string title = replays + "title.sfr";
    const uint32_t frames = frames_of(read_file(title));
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun paced = run({"--replay", title});
    const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(paced.status, 0);
    EXPECT_EQ(paced.out, title + ": " + std::to_string(frames) + " frames, verified\n");
    EXPECT_GT(taken, frames / 50.0 * 0.95);
}

// The records of a replay, each with its offset and the frame it belongs to.
struct record_at {
    std::size_t at, size;
    uint32_t frame;
    replay_record record;
};

std::vector<record_at> records_of(const std::string &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    replay_contents contents;
    std::string error;
    EXPECT_TRUE(check_replay(data, bytes.size(), contents, error)) << error;
    std::vector<record_at> records;
    std::size_t at = contents.body_at;
    uint32_t frame = 1;
    while (at < bytes.size()) {
        record_at r{at, 0, frame, {}};
        decode_record(data, bytes.size(), at, frame, r.record, error);
        r.size = at - r.at;
        records.push_back(r);
        if (r.record.kind == kind_frame_end || r.record.kind == kind_frame_end_full)
            ++frame;
    }
    return records;
}

// The replay with the first press of `key` moved into the next frame, and the frame it
// was pressed in.
std::pair<std::string, uint32_t> with_key_moved(const std::string &bytes, SDLKey key)
{
    const std::vector<record_at> records = records_of(bytes);
    const record_at *press = nullptr;
    const record_at *frame_end = nullptr;
    for (const record_at &r : records) {
        if (!press && r.record.kind == kind_key_down && r.record.event.key.keysym.sym == key)
            press = &r;
        if (press && !frame_end && r.frame == press->frame &&
            (r.record.kind == kind_frame_end || r.record.kind == kind_frame_end_full))
            frame_end = &r;
    }
    EXPECT_TRUE(press && frame_end);
    if (!press || !frame_end)
        return {bytes, 0};
    std::string out = bytes;
    out.insert(frame_end->at + frame_end->size, bytes.substr(press->at, press->size));
    out.erase(press->at, press->size);
    return {out, press->frame};
}

// The shot that clears level 1, fired a frame late: the bullets differ at once; so does
// the ship's heading when the first turn of level 2 starts a frame late. A changed seed
// changes the title's first frame.
TEST_F(ReplayProgram, AStrayingPlaybackIsCaughtAtTheFrameItStrays)
{
    const std::string level = read_file(replays + "level.sfr");
    const std::string late = home + "/late.sfr";
    for (SDLKey key : {SDLK_RETURN, SDLK_RIGHT}) {
        SCOPED_TRACE(key);
        const auto [moved, frame] = with_key_moved(level, key);
        write_file(late, moved);
        const ProgramRun run = timedemo(late);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, no_joystick + "Error: " + late +
                               ": the replay differs from the recorded game at frame " +
                               std::to_string(frame) + "\n");
        EXPECT_EQ(run.out, "");
    }

    const std::string title = read_file(replays + "title.sfr");
    const std::size_t seed_at = 8 + 2 + 1 + std::size_t(title[10]);
    for (std::size_t byte = 0; byte < 4; ++byte) {
        SCOPED_TRACE("seed byte " + std::to_string(byte));
        std::string bytes = title;
        bytes[seed_at + byte] = char(bytes[seed_at + byte] ^ 0x10);
        const std::string path = home + "/reseeded.sfr";
        write_file(path, bytes);
        const ProgramRun run = timedemo(path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, no_joystick + "Error: " + path +
                               ": the replay differs from the recorded game at frame 1\n");
    }
}

// What the file and its name bring reaches the terminal with its controls escaped: the
// version text of the game that recorded it, in the warning, and the name, in every line.
TEST_F(ReplayProgram, TheReplaysTextsAreShownWithTheirControlsEscaped)
{
    std::string bytes = read_file(replays + "title.sfr");
    const std::string version = "\x1b]0;pwn\x07\xc2\x9b" "2J\x9b" "31m!x";
    ASSERT_EQ(std::size_t(bytes[10]), version.size());
    bytes.replace(11, version.size(), version);
    const std::string path = home + "/\x1b[31mrun.sfr";
    const std::string shown = home + "/\\x1b[31mrun.sfr";
    write_file(path, bytes);
    const ProgramRun played = run({"--timedemo", path});
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(played.err, "Warning: " + shown +
                              " was recorded by Shardfield \\x1b]0;pwn\\x07\\xc2\\x9b2J\\x9b31m!x;"
                              " this is 1.1.0 (2002.04.20), which may play it otherwise.\n" +
                              no_joystick);
    EXPECT_GE(verified_seconds(played, shown), 0.0) << played.out;

    bytes.back() = char(bytes.back() ^ 1);  // the end's world hash
    write_file(path, bytes);
    const ProgramRun differs = run({"--timedemo", path});
    EXPECT_EQ(differs.status, 1);
    EXPECT_NE(differs.err.find("Error: " + shown + ": the replay differs"), std::string::npos)
        << differs.err;
}

// The state file is neither read (a pending game there changes nothing) nor written (not
// a byte, not its time); a HOME without one stays without one.
TEST_F(ReplayProgram, APlaybackLeavesTheStateFileAlone)
{
    const std::string path = replays + "game-over.sfr";
    ASSERT_EQ(timedemo(path).status, 0);
    EXPECT_TRUE(folder_entries(home).empty());

    // A state file the game itself saved (with whatever else it keeps beside it), read-only.
    const std::string state = home + "/.shardfield-state";
    ASSERT_EQ(run({}, 300).status, 0);
    ASSERT_TRUE(fs::exists(state));
    ASSERT_EQ(chmod(state.c_str(), 0444), 0);
    const auto what_home_holds = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string &name : folder_entries(home))
            files.push_back({name, read_file(home + "/" + name) + "@" +
                                       std::to_string(fs::last_write_time(home + "/" + name)
                                                          .time_since_epoch()
                                                          .count())});
        return files;
    };
    const auto before = what_home_holds();

    const ProgramRun played = timedemo(path);
    EXPECT_EQ(played.status, 0);
    EXPECT_GE(verified_seconds(played, path), 0.0);
    EXPECT_EQ(what_home_holds(), before);
}

// SIGTERM, SIGINT and SIGHUP each end the program as a closed window does: the game is
// saved, and the replay is complete and plays back verified.
TEST_F(ReplayProgram, EveryEndOfTheProgramEndsTheRecording)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string path = home + "/run.sfr";
        const ProgramRun recorded = run({"--seed", "7", "--record", path}, 400, signal);
        EXPECT_EQ(recorded.status, 0);
        EXPECT_EQ(recorded.err, no_joystick);
        EXPECT_EQ(fs::file_size(home + "/.shardfield-state"), 2766u);
        const ProgramRun played = timedemo(path);
        EXPECT_EQ(played.status, 0);
        EXPECT_GE(verified_seconds(played, path), 0.0) << played.err;
        // The seed asked for is the one recorded.
        const std::string bytes = read_file(path);
        const std::size_t seed_at = 8 + 2 + 1 + std::size_t(bytes[10]);
        EXPECT_EQ(bytes.substr(seed_at, 4), std::string("\x07\0\0\0", 4));
        fs::remove(path);
        for (const std::string &name : folder_entries(home))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// A file-size limit that the replay passes and the state file does not: the replay is not
// saved, the reason is given, the older replay stays as it was, and the game is saved; the
// recording asked for failed, so the status is 1.
TEST_F(ReplayProgram, ARecordingThatCannotBeWrittenLeavesTheOldFile)
{
    const std::string path = home + "/run.sfr";
    write_file(path, "an older replay");
    // A damaged state file of the longest length a recording keeps: its bytes alone take
    // the replay past 3 KiB, while the game saved in its place is 2766 bytes.
    write_file(home + "/.shardfield-state",
               "Shardfield State File\n2001.12.01\n" + std::string(3300, '\1'));
    ProgramSetup setup;
    setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
    setup.signal_after_ms = 300;
    const ProgramRun limited = run_program(
        "/bin/bash", "bash",
        {"-c", "ulimit -f 3 && exec \"$0\" --record \"$1\"", SHARDFIELD_EXE, path}, setup);
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.err.find(": File too large\nError: the replay could not be saved as " +
                               path + "\n"),
              std::string::npos)
        << limited.err;
    EXPECT_EQ(read_file(path), "an older replay");
    EXPECT_EQ(fs::file_size(home + "/.shardfield-state"), 2766u);
    for (const std::string &name : folder_entries(home))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

}

// A recording that could only fail, or would put the replay in the place of the saved
// game, of its lock or of anything but a plain file (a device, a FIFO), is refused before
// anything else happens, and what is there stays as it was. (A game that started anyway
// is quit after a moment.)
TEST_F(ReplayProgram, ARecordingThatWouldFailOrTakeTheSavedGamesPlaceIsRefused)
{
    const std::string state = home + "/.shardfield-state";
    const std::string lock = state + ".lock";
    const std::string same_state = home + "/../" + fs::path(home).filename().string() +
                                   "/.shardfield-state";
    fs::create_directory(home + "/folder");
    ASSERT_EQ(mkfifo((home + "/fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", home + "/null");
    if (geteuid() == 0) {
        ASSERT_EQ(mknod((home + "/node").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    struct refusal_case {
        std::string path, reason;
        bool state_there;
    };
    std::vector<refusal_case> cases = {
        {state, "that is the saved game's file", false},
        {same_state, "that is the saved game's file", true},
        {lock, "that is the saved game's lock file", false},
        {home + "/folder", "Is a directory", false},
        {home + "/fifo", "that is a FIFO, not a plain file", false},
        {home + "/null", "that is a device, not a plain file", false},
    };
    if (geteuid() == 0)
        cases.push_back({home + "/node", "that is a device, not a plain file", false});
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.state_there)
            write_file(state, "a saved game");
        const auto kind_of = [](const std::string &path) {
            return fs::symlink_status(path).type();
        };
        const fs::file_type before = kind_of(c.path);
        const ProgramRun refused = run({"--record", c.path}, 300);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "Error: cannot record a replay as " + c.path + ": " + c.reason + "\n");
        EXPECT_EQ(fs::exists(state), c.state_there);
        if (c.state_there) {
            EXPECT_EQ(read_file(state), "a saved game");
        }
        if (!c.state_there && c.path != state) {
            EXPECT_EQ(kind_of(c.path), before) << "replaced";
        }
        EXPECT_FALSE(fs::exists(lock)) << "the game started";
        fs::remove(state);
    }
}

// A replay to play that is no plain file is refused at once, never waited at: a FIFO with
// no writer (where an open would wait for one), one whose writer waits there (through a
// second name, which only the test may let through at the end) and a device. A folder is
// refused as before.
TEST_F(ReplayProgram, AReplayThatIsNoPlainFileIsRefusedAtOnce)
{
    const std::string fifo = home + "/fifo";
    const std::string waited = home + "/waited";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(waited.c_str(), 0600), 0);
    ASSERT_EQ(link(waited.c_str(), (home + "/waited.sfr").c_str()), 0);
    fs::create_directory(home + "/folder");
    waiting_fifo_writer writer(waited);
    struct refusal_case {
        std::string path, reason;
    };
    const refusal_case cases[] = {
        {fifo, "not a plain file"},
        {home + "/waited.sfr", "not a plain file"},
        {"/dev/null", "not a plain file"},
        {home + "/folder", "Is a directory"},
    };
    for (const char *option : {"--replay", "--timedemo"})
        for (const refusal_case &c : cases) {
            SCOPED_TRACE(std::string(option) + " " + c.path);
            ProgramSetup setup;
            setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
            setup.timeout_s = 10;
            const auto start = std::chrono::steady_clock::now();
            const ProgramRun refused = run_program(SHARDFIELD_EXE, "shardfield", {option, c.path}, setup);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.err, "Error: " + c.path + ": " + c.reason + "\n");
            EXPECT_EQ(refused.out, "");
        }
    EXPECT_FALSE(writer.release()) << "the game opened the FIFO";
}

// Another copy of the game saves a higher high score while this one records (a copy whose
// saved game it is not, or the same file written by hand): the end of the run takes that
// score into the saved game, but not into the recorded game, whose replay plays back
// verified to its last frame.
TEST_F(ReplayProgram, AHigherHighScoreSavedMeanwhileLeavesTheReplayVerified)
{
    const std::string state = home + "/.shardfield-state";
    ASSERT_EQ(run({}, 300).status, 0);
    std::string higher = read_file(state);
    ASSERT_EQ(higher.size(), 2766u);
    higher.replace(42, 4, std::string("\x40\x42\x0f\0", 4));  // 1000000
    const std::string path = home + "/run.sfr";
    std::thread other_copy([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        write_file(state + ".other", higher);
        fs::rename(state + ".other", state);
    });
    const ProgramRun recorded = run({"--record", path}, 900);
    other_copy.join();
    EXPECT_EQ(recorded.status, 0);
    EXPECT_EQ(recorded.err, no_joystick);
    EXPECT_EQ(read_file(state).substr(42, 4), higher.substr(42, 4)) << "the higher score lost";
    const ProgramRun played = timedemo(path);
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(played.err, no_joystick);
    EXPECT_GE(verified_seconds(played, path), 0.0) << played.out;
}

}  // namespace
