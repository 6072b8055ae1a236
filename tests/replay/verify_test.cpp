// --verify, the real program as a player or the score server runs it: no display of any
// kind is opened; the games it lists are those the game itself saw while the run was
// recorded (tests/support/run_maker says what it saw); the report as JSON says the same;
// a replay that strays or is damaged gets --replay's own error and status 1.
#include "replay/replay_file.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace shardfield;

namespace {

const std::string replays = std::string(SHARDFIELD_SOURCE_DIR) + "/tests/replays/";

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class Verify : public ::testing::Test {
protected:
    std::string home = make_temp_home();
    void TearDown() override { remove_tree(home); }

    // No display at all: a video driver that does not exist, and no X or Wayland display,
    // so that any use of SDL's video would fail.
    ProgramRun verify(const std::vector<std::string> &args)
    {
        ProgramSetup setup;
        setup.env = {{"SDL_VIDEODRIVER", "no-such-driver"}, {"HOME", home}};
        setup.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        setup.timeout_s = 60;
        return run_program(SHARDFIELD_EXE, "shardfield", args, setup);
    }

    // A run played by the tests' bot, and the games the game saw in it ("FIRST LAST SCORE
    // LEVEL ENDING" lines).
    std::string make_run(const std::string &name, const std::string &seed, int frames,
                         const std::string &style, std::string &games_seen)
    {
        const std::string path = home + "/" + name;
        ProgramSetup setup;
        setup.env = {{"HOME", home}};
        setup.timeout_s = 120;
        const ProgramRun made =
            run_program(RUN_MAKER_EXE, "run_maker", {seed, std::to_string(frames), path, style}, setup);
        EXPECT_EQ(made.status, 0) << made.err;
        games_seen = made.out;
        return path;
    }
};

// The game lines of --verify's report as run_maker prints them.
std::string games_listed(const std::string &report)
{
    std::istringstream lines(report);
    std::string line, games;
    while (std::getline(lines, line)) {
        unsigned number, first, last;
        int score, level;
        char ending[16];
        if (std::sscanf(line.c_str(), "  game %u: score %d, level %d, frames %u to %u, %15s",
                        &number, &score, &level, &first, &last, ending) == 6)
            games += std::to_string(first) + " " + std::to_string(last) + " " +
                     std::to_string(score) + " " + std::to_string(level) + " " + ending + "\n";
    }
    return games;
}

// Runs of several games, ended by game overs and by the window closed in a game, played
// into level 2 and beyond: each game as the game saw it, and the report's closing lines.
TEST_F(Verify, ListsTheGamesTheGameItselfSaw)
{
    struct run_case {
        const char *seed, *style;
        int frames;
        std::size_t least_games;
    } cases[] = {{"11", "crash", 6000, 3}, {"12", "shoot", 9000, 2}};
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.style);
        std::string seen;
        const std::string path = make_run(std::string(c.style) + ".sfr", c.seed, c.frames, c.style, seen);
        const ProgramRun run = verify({"--verify", path});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(games_listed(run.out), seen);
        EXPECT_GE(std::count(seen.begin(), seen.end(), '\n'), long(c.least_games)) << seen;
        EXPECT_NE(seen.find(" over\n"), std::string::npos);
        const std::string first_line = path + ": seed " + c.seed + ", " +
                                       std::to_string(c.frames + 1) + " frames, ";
        EXPECT_EQ(run.out.rfind(first_line, 0), 0u) << run.out;
        EXPECT_TRUE(run.out.size() > path.size() + 11 &&
                    run.out.substr(run.out.size() - path.size() - 11) == path + ": verified\n")
            << run.out;
    }
}

// The kept replays: a title alone; a game begun on the title, still going at the end; a
// saved game continued, which the report marks as begun before the run.
TEST_F(Verify, MarksAGameContinuedFromTheSavedGame)
{
    const ProgramRun title = verify({"--verify", replays + "title.sfr"});
    EXPECT_EQ(title.status, 0);
    EXPECT_NE(title.out.find(", 0 games\n"), std::string::npos) << title.out;

    const ProgramRun play = verify({"--verify", replays + "play.sfr", "--json"});
    EXPECT_EQ(play.status, 0);
    EXPECT_NE(play.out.find("\"ending\":\"unfinished\",\"continued\":false}]}\n"), std::string::npos)
        << play.out;

    const ProgramRun over = verify({"--verify", replays + "game-over.sfr"});
    EXPECT_EQ(over.status, 0);
    EXPECT_NE(over.out.find(", over (continued from the saved game it began with)\n"),
              std::string::npos)
        << over.out;
}

// The JSON report holds what the text says, field by field.
TEST_F(Verify, JsonSaysWhatTheTextSays)
{
    std::string seen;
    const std::string path = make_run("run.sfr", "5", 3000, "crash", seen);
    const ProgramRun text = verify({"--verify", path});
    const ProgramRun json = verify({"--verify", path, "--json"});
    ASSERT_EQ(text.status, 0);
    ASSERT_EQ(json.status, 0);
    std::string expected = "{\"replay\":\"" + path + "\",\"verified\":true,\"seed\":5,\"frames\":3001," +
                           "\"recorded_by\":\"" + game_version + "\",\"games\":[";
    std::istringstream games(seen);
    std::string line;
    bool first = true;
    while (std::getline(games, line)) {
        unsigned from, to;
        int score, level;
        char ending[16];
        ASSERT_EQ(std::sscanf(line.c_str(), "%u %u %d %d %15s", &from, &to, &score, &level, ending), 5);
        expected += std::string(first ? "" : ",") + "{\"score\":" + std::to_string(score) +
                    ",\"level\":" + std::to_string(level) + ",\"first_frame\":" +
                    std::to_string(from) + ",\"last_frame\":" + std::to_string(to) +
                    ",\"ending\":\"" + ending + "\",\"continued\":false}";
        first = false;
    }
    EXPECT_EQ(json.out, expected + "]}\n");
}

// A key moved by a frame, a changed seed, a cut-short file, no replay: the error --replay
// gives, status 1, nothing on standard output; with --json, the reason as JSON.
TEST_F(Verify, RefusesWhatReplayRefusesWithItsError)
{
    const std::string title = read_file(replays + "title.sfr");
    const std::size_t seed_at = 8 + 2 + 1 + std::size_t(title[10]);
    std::string reseeded = title;
    reseeded[seed_at] = char(reseeded[seed_at] ^ 0x10);
    write_file(home + "/reseeded.sfr", reseeded);
    write_file(home + "/cut.sfr", title.substr(0, title.size() / 2));
    write_file(home + "/noise.sfr", "not a replay at all");

    for (const std::string name : {"reseeded", "cut", "noise"}) {
        SCOPED_TRACE(name);
        const std::string path = home + "/" + name + ".sfr";
        ProgramSetup setup;
        setup.env = {{"SDL_VIDEODRIVER", "dummy"}, {"HOME", home}};
        const ProgramRun replayed = run_program(SHARDFIELD_EXE, "shardfield", {"--timedemo", path}, setup);
        const ProgramRun verified = verify({"--verify", path});
        EXPECT_EQ(verified.status, 1);
        EXPECT_EQ(verified.out, "");
        EXPECT_EQ(replayed.status, 1);
        // --timedemo opens SDL first and warns of the missing joystick; the error is the same.
        EXPECT_NE(replayed.err.find(verified.err), std::string::npos) << replayed.err;
        ASSERT_EQ(verified.err.rfind("Error: " + path + ": ", 0), 0u) << verified.err;
        const std::string reason = verified.err.substr(("Error: " + path + ": ").size());

        const ProgramRun json = verify({"--verify", path, "--json"});
        EXPECT_EQ(json.status, 1);
        const bool differs = name == "reseeded";
        EXPECT_EQ(json.out, "{\"replay\":\"" + path + "\",\"verified\":false,\"damaged\":" +
                                (differs ? "false,\"differs_at\":1" : "true") + ",\"error\":\"" +
                                reason.substr(0, reason.size() - 1) + "\"}\n");
    }
}

TEST_F(Verify, OptionsThatDoNotGoTogether)
{
    const std::string play = replays + "play.sfr";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--json"}, "Error: --json goes with --verify FILE or --scores\n"},
        {{"--verify", play, "--seed", "3"},
         "Error: --verify plays a recorded run: it takes neither --seed nor --record\n"},
        {{"--verify", play, "--replay", play}, "Error: only one replay can be played at a time\n"},
        {{"--verify"}, "Error: --verify needs a file name\n"},
    };
    for (const auto &c : cases) {
        const ProgramRun run = verify(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
