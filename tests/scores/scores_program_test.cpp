// The score table from the command line: --scores as text and as JSON, what it says of a
// table it cannot give, and --replay FILE --frames FIRST-LAST, one game of a replay.
#include "replay/replay_file.h"
#include "scores/listing.h"
#include "scores/table.h"
#include "support/child_process.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the built program as a child process and compares its exit status, standard output and
// standard error with exact text or a telling part of it. The fixture gives each test its own
// temporary home, so a score table is there only once the test has written one, and expected paths
// are built from that home. The table text below serves both the listing test and the
// failed-output test. The replay test instead reads a recording kept in the source tree and needs
// no table.
const std::string kept_replays = std::string(SHARDFIELD_SOURCE_DIR) + "/tests/replays/";

// Two entries as the game writes them, the first with its replay.
const std::string table_text =
    "Shardfield score table\n"
    "1\n"
    "12340\t7\t2026-05-01T12:34:56Z\t42\tshardfield-2026-05-01-123456.sfr\t1520\t20450\tnew\t"
    "ALICE SMITH\n"
    "500\t1\t1970-01-01T00:00:00Z\t0\t-\t0\t0\tcontinued\tBOB\n"
    "end\n";

// GoogleTest builds a new fixture for each test, so the home made in the initializer is never
// shared between tests; TearDown removes it with whatever the program left there.
class ScoresProgram : public ::testing::Test {
protected:
    std::string home = make_temp_home();
    void TearDown() override { remove_tree(home); }

    std::string folder() const { return home + "/.local/share/shardfield"; }

    // HOME points the program at the temporary home, so it finds only the table the test wrote,
    // and SDL's dummy video driver lets it run without a display. The timeout bounds a run that
    // would otherwise hang the test.
    ProgramRun run(const std::vector<std::string> &args)
    {
        ProgramSetup setup;
        setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
        setup.timeout_s = 60;
        return run_program(SHARDFIELD_EXE, "shardfield", args, setup);
    }

    // A fresh home has no data folder, so it is made first; on a second call the existing folder
    // is accepted.
    void write_table(const std::string &text)
    {
        fs::create_directories(folder());
        write_file(folder() + "/scores", text);
    }
};

TEST_F(ScoresProgram, ScoresPrintsTheTableAsTextOrJson)
{
    ProgramRun listed = run({"--scores"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out, "Shardfield's score table: " + folder() +
                              "/scores\nNo game has entered it yet.\n");
    EXPECT_FALSE(fs::exists(folder()));  // only read: nothing made

    write_table(table_text);
    listed = run({"--scores"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out,
              "Shardfield's score table: " + folder() + "/scores\n"
              "(the replays in " + folder() + "/replays)\n"
              "\n"
              " #  SCORE  NAME          LEVEL  ENDED (UTC)          REPLAY\n"
              " 1  12340  ALICE SMITH       7  2026-05-01 12:34:56  "
              "shardfield-2026-05-01-123456.sfr, frames 1520 to 20450\n"
              " 2    500  BOB               1  1970-01-01 00:00:00  none (a saved game, taken up)\n");

    // Both orders of the two flags must give the same output. The entry stored with "-" and frames
    // 0 and 0 comes out as null for its replay and both frame numbers, not as zeros.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--scores", "--json"}, {"--json", "--scores"}}) {
        listed = run(args);
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.err, "");
        EXPECT_EQ(listed.out,
                  "{\"table\": \"" + folder() + "/scores\", \"replays\": \"" + folder() +
                      "/replays\", \"entries\": [\n"
                      "  {\"rank\": 1, \"score\": 12340, \"name\": \"ALICE SMITH\", \"level\": 7,"
                      " \"ended\": \"2026-05-01T12:34:56Z\", \"seed\": 42, \"continued\": false,"
                      " \"replay\": \"" + folder() + "/replays/shardfield-2026-05-01-123456.sfr\","
                      " \"first_frame\": 1520, \"last_frame\": 20450},\n"
                      "  {\"rank\": 2, \"score\": 500, \"name\": \"BOB\", \"level\": 1,"
                      " \"ended\": \"1970-01-01T00:00:00Z\", \"seed\": 0, \"continued\": true,"
                      " \"replay\": null, \"first_frame\": null, \"last_frame\": null}\n"
                      "]}\n");
    }
}

// A table that cannot be given is said so, with status 1, and left as it is.
TEST_F(ScoresProgram, ScoresSaysWhyItCannotGiveTheTable)
{
    write_table("damaged");
    const ProgramRun damaged = run({"--scores"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.out, "");
    EXPECT_EQ(damaged.err, "Warning: the score table in " + folder() + "/scores is damaged.\n");
    EXPECT_EQ(read_file(folder() + "/scores"), "damaged");

    // A valid table goes in first, so that the only thing left to fail is the output.
    write_table(table_text);
    // The setup is built by hand because run() has no way to redirect standard output. On Linux,
    // writes to /dev/full fail with ENOSPC, whose strerror text is expected in the message.
    ProgramSetup setup;
    setup.env = {{"HOME", home}};
    setup.stdout_path = "/dev/full";
    const ProgramRun full = run_program(SHARDFIELD_EXE, "shardfield", {"--scores", "--json"}, setup);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, std::string("Error: could not write to standard output: ") +
                            std::strerror(ENOSPC) + "\n");

    const ProgramRun alone = run({"--json"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "Error: --json goes with --verify FILE or --scores\n");
}

// One game of a replay: the frames before it unseen, then it, verified at its last frame.
TEST_F(ScoresProgram, FramesWatchesOneStretchOfAReplay)
{
    const std::string replay = kept_replays + "game-over.sfr";
    ProgramRun stretch = run({"--timedemo", replay, "--frames", "100-300"});
    EXPECT_EQ(stretch.status, 0);
    EXPECT_EQ(stretch.out, replay + ": frames 100 to 300, verified\n");

    // A stretch past the replay's end ends with the replay.
    std::vector<unsigned char> data;
    // The replay's length is read from the file itself, so the check below holds no fixed frame
    // count.
    shardfield::replay_contents contents;
    std::string error;
    ASSERT_TRUE(shardfield::load_replay(replay, data, contents, error)) << error;
    stretch = run({"--timedemo", replay, "--frames", "100-99999"});
    EXPECT_EQ(stretch.status, 0);
    EXPECT_NE(stretch.out.find(": " + std::to_string(contents.end.frames) + " frames in "),
              std::string::npos)
        << stretch.out;

    struct refusal {
        std::vector<std::string> args;
        std::string err;
    };
    // Ends at an opening quote: each row adds the refused argument, the closing quote and a
    // newline, so "5" ends the message with not "5".
    const std::string takes = "Error: --frames takes two frame numbers from 1 up, the first not"
                              " after the last, as FIRST-LAST, not \"";
    // The ranges cover a missing dash, a zero, a reversed pair, a non-number and 4294967296, which
    // is 2^32, one more than 32 unsigned bits hold.
    const refusal refusals[] = {
        {{"--frames", "1-2"}, "Error: --frames goes with --replay or --timedemo\n"},
        {{"--replay", replay, "--frames", "5"}, takes + "5\"\n"},
        {{"--replay", replay, "--frames", "0-5"}, takes + "0-5\"\n"},
        {{"--replay", replay, "--frames", "9-5"}, takes + "9-5\"\n"},
        {{"--replay", replay, "--frames", "1-x"}, takes + "1-x\"\n"},
        {{"--replay", replay, "--frames", "1-4294967296"}, takes + "1-4294967296\"\n"},
        {{"--replay", replay, "--frames"}, "Error: --frames needs FIRST-LAST\n"},
    };
    // The trace names the row's last argument, so a failure inside the loop shows which refusal it
    // came from.
    for (const refusal &r : refusals) {
        SCOPED_TRACE(r.args.back());
        const ProgramRun refused = run(r.args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, r.err);
        EXPECT_EQ(refused.out, "");
    }
    // Giving the option twice is refused even when both ranges agree; only the presence of the
    // usage text is checked, not its wording.
    const ProgramRun twice = run({"--replay", replay, "--frames", "1-2", "--frames", "1-2"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("Usage: "), std::string::npos);
}

}  // namespace
