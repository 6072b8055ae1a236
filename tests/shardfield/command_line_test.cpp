// The command line and the start-up, run against the built game as a separate process:
// what each argument list prints on which stream, and the exit status.
#include "support/run_program.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string program_name = "./my-shardfield";

const std::string version_line = "Shardfield - Version 1.1.0 (2002.04.20)\n";

// The usage as it always was, then the options that came later.
const std::string usage =
    "Usage: " + program_name + " {--help | --usage | --version | --copying }\n"
    "       " + program_name + " [--fullscreen] [--nosound]\n\n"
    "Replays: " + program_name + " [--seed N] [--record FILE]\n"
    "         " + program_name + " {--replay FILE | --timedemo FILE}\n\n"
    "Settings: " + program_name + " --settings FILE   (by default\n"
    "          ~/.config/shardfield/settings.ini)\n\n"
    "Checking: " + program_name + " --verify FILE [--json]\n\n"
    "Scores: " + program_name + " --scores [--json]\n"
    "        " + program_name + " --replay FILE --frames FIRST-LAST\n\n";

const std::string version_text = version_line + "State format file version 2001.12.01\n";

// The usage after an argument that is no option, then a line naming it.
std::string usage_for(const std::string &argument)
{
    return usage + "Error: \"" + argument + "\" is not an option of the game.\n";
}

// The usage after an option given again, then a line naming it.
std::string usage_twice(const std::string &option)
{
    return usage + "Error: \"" + option + "\" is given twice: only one counts.\n";
}

std::string usage_twice_settings(const std::string &option)
{
    return usage + "Error: \"" + option + "\" is given twice: only one settings file is read.\n";
}

const std::string controls =
    "Keyboard controls:\n"
    "  Left/Right - Rotate ship\n"
    "  Up         - Thrust engines\n"
    "  Space      - Fire weapons\n"
    "  Shift      - Respawn after death (or wait)\n"
    "  Escape     - Return to title screen\n"
    "\n"
    "Joystick controls:\n"
    "  Left/Right - Rotate ship\n"
    "  Fire-A     - Thrust engines\n"
    "  Fire-B     - Fire weapons\n"
    "\n"
    "Run with \"--usage\" for command-line options...\n"
    "Run with \"--copying\" for copying information...\n";

// After the controls, as the help's first version ended, the settings file.
const std::string help_settings =
    "Keys, joystick and window: ~/.config/shardfield/settings.ini, or the file\n"
    "given with \"--settings FILE\" (see \"man 6 shardfield\").\n\n";

// Then every control with its keys as the settings have them: here the defaults.
const std::string bound_controls =
    "Controls in play (as the settings have them):\n"
    "  turn left:          left, hat left, stick left\n"
    "  turn right:         right, hat right, stick right\n"
    "  thrust:             up, button 0\n"
    "  fire:               return, space, button 1\n"
    "  back into play:     left shift, right shift, other buttons\n"
    "  back to the title:  tab, escape\n"
    "  pause:              p, pause\n"
    "  full screen:        f11, alt+return, alt+keypad enter\n"
    "  controls:           f1\n"
    "\n"
    "Controls on the title screen:\n"
    "  play:               backspace, return, keypad enter, space, any button\n"
    "  new game:           n\n"
    "  score table:        h\n"
    "  full screen:        f11, alt+return, alt+keypad enter\n"
    "  quit:               tab\n"
    "  controls:           f1, escape\n\n";

const std::string no_joystick = "\nWarning: No joysticks available.\n";

std::string sdl_error_tail(const std::string &error)
{
    return "The Simple DirectMedia error that occured was:\n" + error + "\n\n";
}

// Lines of text, each with its newline.
std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

// A driver name SDL cannot have: informational options must end the program before SDL
// is touched, and any SDL start-up would fail loudly with it.
const std::pair<std::string, std::string> no_video = {"SDL_VIDEODRIVER", "nonexistent-driver"};
const std::pair<std::string, std::string> dummy_video = {"SDL_VIDEODRIVER", "dummy"};

enum class Stream { out, err };

struct OptionCase {
    const char *name;      // test name
    std::vector<std::string> args;
    Stream stream;         // where the text goes; the other stream stays empty
    std::string text;
    int status;
};

void PrintTo(const OptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CommandLine, PrintsTheTextOnItsStreamAndEnds)
{
    const OptionCase &c = GetParam();
    const std::string home = make_temp_home();
    ASSERT_FALSE(home.empty());
    const ProgramRun run = run_program(SHARDFIELD_EXE, program_name, c.args,
                                       {no_video, {"HOME", home}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.stream == Stream::out ? c.text : "");
    EXPECT_EQ(run.err, c.stream == Stream::err ? c.text : "");
    EXPECT_TRUE(folder_entries(home).empty()) << "an option run left something in HOME";
    remove_tree(home);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        OptionCase{"LongVersion", {"--version"}, Stream::out, version_text, 0},
        OptionCase{"ShortVersion", {"-v"}, Stream::out, version_text, 0},
        OptionCase{"LongUsage", {"--usage"}, Stream::out, usage, 0},
        OptionCase{"ShortUsage", {"-u"}, Stream::out, usage, 0},
        // The flags are accepted in any order and number; the option after them decides.
        OptionCase{"FlagsInAnyOrderThenUsage",
                   {"-q", "-f", "--nosound", "--nosound", "--fullscreen", "-u"}, Stream::out, usage, 0},
        OptionCase{"FullScreenThenVersion", {"-f", "--version"}, Stream::out, version_text, 0},
        // Nothing after an informational option is looked at.
        OptionCase{"VersionThenHelp", {"--version", "--help"}, Stream::out, version_text, 0},
        OptionCase{"ShortLettersRunTogether", {"-fq"}, Stream::err, usage_for("-fq"), 1},
        OptionCase{"DoubledLetter", {"-ff"}, Stream::err, usage_for("-ff"), 1},
        OptionCase{"LongFormInCapitals", {"--HELP"}, Stream::err, usage_for("--HELP"), 1},
        OptionCase{"ShortFormInCapitals", {"-H"}, Stream::err, usage_for("-H"), 1},
        OptionCase{"LongFormWithValue", {"--help=yes"}, Stream::err, usage_for("--help=yes"), 1},
        OptionCase{"LoneDash", {"-"}, Stream::err, usage_for("-"), 1},
        OptionCase{"TwoDashesAlone", {"--"}, Stream::err, usage_for("--"), 1},
        OptionCase{"DashWithOtherLetter", {"-x"}, Stream::err, usage_for("-x"), 1},
        OptionCase{"EmptyArgument", {""}, Stream::err, usage_for(""), 1},
        OptionCase{"PlainWord", {"word"}, Stream::err, usage_for("word"), 1},
        OptionCase{"OptionNameWithoutDashes", {"help"}, Stream::err, usage_for("help"), 1},
        OptionCase{"JunkThenHelp", {"junk", "--help"}, Stream::err, usage_for("junk"), 1},
        OptionCase{"JunkBetweenFlagAndVersion", {"-f", "junk", "--version"}, Stream::err,
                   usage_for("junk"), 1},
        // The replays' options are refused before anything is opened.
        OptionCase{"SeedTooLarge", {"--seed", "4294967296"}, Stream::err,
                   "Error: --seed takes a number from 0 to 4294967295, not \"4294967296\"\n", 1},
        OptionCase{"SeedNegative", {"--seed", "-1"}, Stream::err,
                   "Error: --seed takes a number from 0 to 4294967295, not \"-1\"\n", 1},
        OptionCase{"SeedWithoutNumber", {"-f", "--seed"}, Stream::err,
                   "Error: --seed needs a number\n", 1},
        OptionCase{"RecordWithoutFile", {"--record"}, Stream::err,
                   "Error: --record needs a file name\n", 1},
        OptionCase{"TwoReplays", {"--replay", "a", "--timedemo", "b"}, Stream::err,
                   "Error: only one replay can be played at a time\n", 1},
        OptionCase{"ReplayWithSeed", {"--timedemo", "a", "--seed", "7"}, Stream::err,
                   "Error: --timedemo plays a recorded run: it takes neither --seed nor --record\n",
                   1},
        OptionCase{"ReplayWithRecord", {"--record", "b", "--replay", "a"}, Stream::err,
                   "Error: --replay plays a recorded run: it takes neither --seed nor --record\n", 1},
        OptionCase{"MissingReplay", {"--replay", "/nonexistent/run"}, Stream::err,
                   "Error: /nonexistent/run: No such file or directory\n", 1},
        // What the command line names is shown with its control characters escaped: an
        // escape sequence, a bell, a C1 control as one byte and in UTF-8.
        OptionCase{"ReplayNameWithControls", {"--replay", "/nonexistent/\x1b]0;owned\x07"},
                   Stream::err,
                   "Error: /nonexistent/\\x1b]0;owned\\x07: No such file or directory\n", 1},
        OptionCase{"RecordNameWithControls", {"--record", "/nonexistent/a\x9b" "2J\xc2\x9b"},
                   Stream::err,
                   "/nonexistent/a\\x9b2J\\xc2\\x9b.tmp-XXXXXX: No such file or directory\n"
                   "Error: cannot record a replay as /nonexistent/a\\x9b2J\\xc2\\x9b\n", 1},
        OptionCase{"ArgumentWithControls", {"-\x1b[2J"}, Stream::err, usage_for("-\\x1b[2J"), 1},
        OptionCase{"SeedWithControls", {"--seed", "1\x1b[2J"}, Stream::err,
                   "Error: --seed takes a number from 0 to 4294967295, not \"1\\x1b[2J\"\n", 1},
        // An informational option ends the program before any replay is looked at.
        OptionCase{"ReplayThenVersion", {"--replay", "/nonexistent/run", "-v"}, Stream::out,
                   version_text, 0},
        // An option that takes a value counts once: given again, even with the same value
        // or in its other form, it prints the usage. The flags may come again.
        OptionCase{"RecordTwice", {"--record", "a", "--record", "b"}, Stream::err,
                   usage_twice("--record"), 1},
        OptionCase{"RecordTwiceToOneFile", {"--record", "a", "--record", "a"}, Stream::err,
                   usage_twice("--record"), 1},
        OptionCase{"SeedTwice", {"--seed", "1", "--seed", "2"}, Stream::err,
                   usage_twice("--seed"), 1},
        OptionCase{"SettingsTwice", {"--settings", "a", "--settings", "b"}, Stream::err,
                   usage_twice_settings("--settings"), 1},
        OptionCase{"SettingsInBothForms", {"--settings=a", "--settings", "a"}, Stream::err,
                   usage_twice_settings("--settings"), 1},
        OptionCase{"SettingsTwiceThenVersion", {"--settings=a", "--settings=b", "-v"},
                   Stream::err, usage_twice_settings("--settings=b"), 1},
        OptionCase{"FlagsTwiceThenVersion", {"-f", "-f", "-q", "-q", "-v"}, Stream::out,
                   version_text, 0}),
    [](const ::testing::TestParamInfo<OptionCase> &info) { return std::string(info.param.name); });

// A text that cannot be written is no success: every informational option on a full
// disk ends with status 1 and says why on standard error. The usage after a bad option
// goes to standard error and ends with 1 whatever standard output is.
TEST(CommandLineOutput, OutputThatCannotBeWrittenIsAFailure)
{
    const std::string full = std::string("Error: could not write to standard output: ") +
                             std::strerror(ENOSPC) + "\n";
    struct output_case {
        std::vector<std::string> args;
        std::string err;
    };
    const output_case cases[] = {
        {{"--version"}, full}, {{"-v"}, full},      {{"--help"}, full},
        {{"-h", "junk"}, full}, {{"--usage"}, full}, {{"-u"}, full},
        {{"--copying"}, full}, {{"-c"}, full},      {{"-x"}, usage_for("-x")},
    };
    const std::string home = make_temp_home();
    for (const output_case &c : cases) {
        SCOPED_TRACE(c.args[0]);
        ProgramSetup setup;
        setup.env = {no_video, {"HOME", home}};
        setup.stdout_path = "/dev/full";
        const ProgramRun run = run_program(SHARDFIELD_EXE, program_name, c.args, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
    remove_tree(home);
}

// The program's own name, as it was started, goes into the usage escaped.
TEST(CommandLineOutput, TheProgramNameIsShownWithItsControlsEscaped)
{
    const ProgramRun run =
        run_program(SHARDFIELD_EXE, "./my-\x1b[2Jshardfield", {"--usage"}, {no_video});
    EXPECT_EQ(run.status, 0);
    const std::string shown = "./my-\\x1b[2Jshardfield";
    std::string expected = usage;
    for (std::size_t at = 0; (at = expected.find(program_name, at)) != std::string::npos;
         at += shown.size())
        expected.replace(at, program_name.size(), shown);
    EXPECT_EQ(run.out, expected);
}

// The help text: version line, an empty line, two credit lines, an empty line, then the
// controls exactly, and a final newline so that it ends in an empty line; then where the
// settings are.
TEST(CommandLineHelp, PrintsVersionCreditsAndControls)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--help", "junk"}, {"-q", "-h", "-x"}}) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const std::string home = make_temp_home();
        const ProgramRun run =
            run_program(SHARDFIELD_EXE, program_name, args, {no_video, {"HOME", home}});
        remove_tree(home);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> lines = split_lines(run.out);
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], version_line);
        EXPECT_EQ(lines[1], "\n");
        EXPECT_NE(lines[2].find("Programming"), std::string::npos) << lines[2];
        EXPECT_NE(lines[3].find("Music"), std::string::npos) << lines[3];
        EXPECT_EQ(run.out.substr(lines[0].size() + lines[1].size() + lines[2].size() +
                                 lines[3].size()),
                  "\n" + controls + "\n" + help_settings + bound_controls);
    }
}

// The help's controls are those the settings give, a settings file named before --help
// included; what is wrong in it is said on standard error.
TEST(CommandLineHelp, ListsTheControlsAsTheSettingsHaveThem)
{
    const std::string home = make_temp_home();
    const std::string settings = home + "/keys.ini";
    std::ofstream(settings) << "fire = x, spcae\nrotate_left = a\nturn_axis = 2\n"
                               "back_to_title = tab\nnew_game = escape, f1\n";
    const ProgramRun run = run_program(SHARDFIELD_EXE, program_name,
                                       {"--settings", settings, "--help"},
                                       {no_video, {"HOME", home}});
    remove_tree(home);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Warning: " + settings + ":1: fire: no key is called \"spcae\"; left out, "
                       "the line's other keys count\nWarning: " + settings +
                       ":1: did you mean space?\n");
    for (const char *line : {"  turn left:          a, axis 2 left\n",
                             "  turn right:         right, hat right, axis 2 right\n",
                             "  fire:               x\n",
                             "  new game:           escape, f1\n",
                             "  controls:           f1\n\nControls on the title screen:\n",
                             "  quit:               tab\n  controls:           none\n\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

// The licence notice: after the version line, two blocks, the first opening with an
// empty line, each ending with one; MIT licence, this project's copyright.
TEST(CommandLineCopying, PrintsVersionAndTwoLicenceBlocks)
{
    for (const char *option : {"--copying", "-c"}) {
        SCOPED_TRACE(option);
        const ProgramRun run = run_program(SHARDFIELD_EXE, program_name, {option}, {no_video});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(run.out.rfind(version_line + "\n", 0), 0u) << run.out;
        const std::string notice = run.out.substr(version_line.size() + 1);
        const size_t gap = notice.find("\n\n");
        ASSERT_NE(gap, std::string::npos);
        const std::string first = notice.substr(0, gap + 1);
        const std::string second = notice.substr(gap + 2);
        EXPECT_GE(split_lines(first).size(), 1u);
        ASSERT_GE(second.size(), 3u);
        EXPECT_EQ(second.substr(second.size() - 2), "\n\n");
        EXPECT_EQ(second.find("\n\n"), second.size() - 2) << "more than two blocks";
        EXPECT_NE(first.find("MIT licence"), std::string::npos);
        EXPECT_NE(first.find("the Shardfield developers"), std::string::npos);
    }
}

// Successful start-ups on the dummy driver, which has no joystick: the only thing said
// is the one joystick warning, whichever flags are given.
// A clean start runs the title screen until the quit request, then saves the state.
TEST(StartUp, OpensOnTheDummyDriverWithOneJoystickWarning)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"-f", "-q"}, {"-q", "-f"}, {"--nosound", "--nosound"},
          {"--fullscreen"}}) {
        SCOPED_TRACE(args.empty() ? "(no arguments)" : args[0]);
        const std::string home = make_temp_home();
        const ProgramRun run = run_program(SHARDFIELD_EXE, program_name, args,
                                           {dummy_video, {"HOME", home}}, 30, 300);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, no_joystick);
        EXPECT_EQ(std::filesystem::file_size(home + "/.shardfield-state"), 2766u);
        remove_tree(home);
    }
}

// The settings file, found in its usual place or named with --settings: a bad line is
// warned about before anything else, and the game starts all the same. A missing file in
// the usual place says nothing; one named on the command line does.
TEST(StartUp, ReadsTheSettingsFileAndStartsWhateverItHolds)
{
    const std::string home = make_temp_home();
    std::filesystem::create_directories(home + "/.config/shardfield");
    const std::string usual = home + "/.config/shardfield/settings.ini";
    const std::string named = home + "/mine.ini";
    std::ofstream(usual) << "# mine\nfire = nothing-such\n";
    std::ofstream(named) << "scale = 0\n";
    struct Case {
        std::vector<std::string> args;
        std::string warnings;
    };
    const Case cases[] = {
        {{}, "Warning: " + usual + ":2: fire: no key is called \"nothing-such\"; the default is kept\n"},
        {{"--settings", named}, "Warning: " + named + ":1: scale: \"0\" is not auto or a whole "
                                "number from 1 to 16; the default is kept\n"},
        {{"--settings=" + named, "-f"}, "Warning: " + named + ":1: scale: \"0\" is not auto or a "
                                        "whole number from 1 to 16; the default is kept\n"},
        {{"--settings", home + "/none.ini"}, "Warning: " + home + "/none.ini: No such file or "
                                             "directory; the game starts with the default settings\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "usual place" : c.args[0]);
        const ProgramRun run = run_program(SHARDFIELD_EXE, program_name, c.args,
                                           {dummy_video, {"HOME", home}}, 30, 300);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.warnings + no_joystick);
    }
    std::filesystem::remove(usual);
    const ProgramRun quiet = run_program(SHARDFIELD_EXE, program_name, {},
                                         {dummy_video, {"HOME", home}}, 30, 300);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, no_joystick);
    // --settings needs its file.
    const ProgramRun bare = run_program(SHARDFIELD_EXE, program_name, {"--settings"},
                                        {no_video, {"HOME", home}});
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.err, "Error: --settings needs a file name\n");
    remove_tree(home);
}

// A hang-up is the same quit as closing the window: the state is saved, the status is 0.
TEST(StartUp, HangUpSavesAndEndsWithStatus0)
{
    const std::string home = make_temp_home();
    ProgramSetup setup;
    setup.env = {dummy_video, {"HOME", home}};
    setup.signal_after_ms = 300;
    setup.signal = SIGHUP;
    const ProgramRun run = run_program(SHARDFIELD_EXE, program_name, {}, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, no_joystick);
    EXPECT_EQ(std::filesystem::file_size(home + "/.shardfield-state"), 2766u);
    remove_tree(home);
}

// What SDL itself says when video cannot start on this driver. Asked in a child process:
// after a failed start SDL will not open a display again in the same process.
std::string video_init_error(const char *driver)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("SDL_VIDEODRIVER", driver, 1);
        if (SDL_Init(SDL_INIT_VIDEO) < 0) {
            const char *error = SDL_GetError();
            if (write(fds[1], error, std::strlen(error)) < 0)
                _exit(2);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string error;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        error.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return error;
}

// What SDL_image says about a picture it cannot load.
std::string picture_error(const std::string &path)
{
    SDL_Surface *picture = IMG_Load(path.c_str());
    if (picture != nullptr) {
        SDL_FreeSurface(picture);
        return "(the picture loaded)";
    }
    return SDL_GetError();
}

// A fatal start-up failure: the message on standard error, status 1, and the state file
// neither read nor written.
void expect_fatal(const std::string &exe, const std::vector<std::string> &args,
                  const std::pair<std::string, std::string> &driver, const std::string &message)
{
    const std::string home = make_temp_home();
    ASSERT_FALSE(home.empty());
    const ProgramRun run = run_program(exe, program_name, args, {driver, {"HOME", home}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message);
    EXPECT_TRUE(folder_entries(home).empty()) << "the state file was touched";
    remove_tree(home);
}

TEST(StartUpFailure, VideoThatCannotStartIsFatal)
{
    const std::string error = video_init_error("nonexistent-driver");
    ASSERT_FALSE(error.empty()) << "SDL accepted a driver that does not exist";
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"-f"}})
        expect_fatal(SHARDFIELD_EXE, args, no_video,
                     "\nError: I could not initialize video!\n" + sdl_error_tail(error));
}

// The classic SDL 1.2 (1.2.15) rather than sdl12-compat (1.2.50 and later).
bool classic_sdl()
{
    return SDL_Linked_Version()->patch < 50;
}

// Without a display SDL would fall back to a driver that is none (off-screen under SDL 2,
// text on the terminal under the classic SDL 1.2); unless the player asked for one, that is
// the same failure as video that cannot start.
TEST(StartUpFailure, NoDisplayIsFatalUnlessADriverIsAskedFor)
{
    const std::string unset_reason = "no display found (DISPLAY and WAYLAND_DISPLAY are unset)";
    // "*" stands for the driver SDL fell back to, which depends on the SDL.
    const std::string bad_display_reason =
        "no display found (none could be opened; SDL fell back to its \"*\" driver)";
    // Then the displays that were tried, each value escaped.
    const std::string fell_back = bad_display_reason + "\nTried DISPLAY=:65001.";
    const std::string fell_back_both =
        bad_display_reason + "\nTried DISPLAY=:65001 and WAYLAND_DISPLAY=none\\x1b[0m.";
    struct display_case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> env;
        std::string reason;  // empty: the game runs
        std::string classic_reason = "";  // where the classic SDL 1.2 fails otherwise
    };
    const display_case cases[] = {
        {"no driver asked for", {}, unset_reason},
        // The classic SDL 1.2 takes an empty name for a driver that does not exist.
        {"an empty driver name", {{"SDL_VIDEODRIVER", ""}}, unset_reason,
         "No available video device"},
        {"empty display names", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, unset_reason},
        {"a display that is not there", {{"DISPLAY", ":65001"}}, fell_back},
        {"two displays that are not there",
         {{"DISPLAY", ":65001"}, {"WAYLAND_DISPLAY", "none\x1b[0m"}}, fell_back_both},
        {"a driver that shows nothing asked for", {{"SDL_VIDEODRIVER", "dummy"}}, ""},
    };
    // Started from a terminal, or from a service or a CI job with no TERM at all: the
    // classic SDL's text-mode driver must neither end the program nor draw on the terminal.
    for (const char *term : {"xterm", static_cast<const char *>(nullptr)}) {
        for (const display_case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (term ? ", TERM=xterm" : ", no TERM"));
            const std::string home = make_temp_home();
            const std::string runtime = make_temp_home();  // where a Wayland client looks
            ProgramSetup setup;
            setup.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TERM",
                           "CACA_DRIVER"};
            setup.env = {{"HOME", home}, {"XDG_RUNTIME_DIR", runtime}};
            if (term)
                setup.env.emplace_back("TERM", term);
            setup.env.insert(setup.env.end(), c.env.begin(), c.env.end());
            setup.signal_after_ms = c.reason.empty() ? 300 : 0;
            const ProgramRun run = run_program(SHARDFIELD_EXE, program_name, {}, setup);
            EXPECT_EQ(run.out, "");
            const std::string &reason =
                classic_sdl() && !c.classic_reason.empty() ? c.classic_reason : c.reason;
            if (reason.empty()) {
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(run.err, no_joystick);
                EXPECT_EQ(folder_entries(home),
                          (std::vector<std::string>{".shardfield-state",
                                                    ".shardfield-state.lock"}));
            } else {
                EXPECT_EQ(run.status, 1);
                const std::string expected =
                    "\nError: I could not initialize video!\n" + sdl_error_tail(reason);
                const size_t star = expected.find("\"*\"");
                if (star == std::string::npos) {
                    EXPECT_EQ(run.err, expected);
                } else {
                    const std::string before = expected.substr(0, star + 1);
                    const std::string after = expected.substr(star + 2);
                    EXPECT_EQ(run.err.substr(0, before.size()), before) << run.err;
                    ASSERT_GT(run.err.size(), before.size() + after.size()) << run.err;
                    EXPECT_EQ(run.err.substr(run.err.size() - after.size()), after) << run.err;
                }
                EXPECT_TRUE(folder_entries(home).empty()) << "the state file was touched";
            }
            remove_tree(home);
            remove_tree(runtime);
        }
    }
}

TEST(StartUpFailure, MissingBackgroundIsFatalAfterTheDisplayOpened)
{
    const std::string path = std::string(SHARDFIELD_EMPTY_DATA_DIR) + "images/redspot.jpg";
    expect_fatal(SHARDFIELD_EMPTY_DATA_EXE, {}, dummy_video,
                 no_joystick + "\nError: I could not open the background image:\n" + path + "\n" +
                     sdl_error_tail(picture_error(path)));
}

TEST(StartUpFailure, MissingIconIsFatal)
{
    const std::string path = std::string(SHARDFIELD_NO_ICON_DATA_DIR) + "images/icon.png";
    expect_fatal(SHARDFIELD_NO_ICON_EXE, {"-f"}, dummy_video,
                 no_joystick + "\nError: I could not load the icon image: " + path + "\n" +
                     sdl_error_tail(picture_error(path)));
}

// A picture that is a FIFO (no writer ever comes) is passed over before it is opened: the
// start ends at once, as for a missing picture, instead of waiting for ever.
TEST(StartUpFailure, PictureThatIsAFifoIsFatalAtOnce)
{
    const std::string images = std::string(SHARDFIELD_FIFO_DATA_DIR) + "images/";
    const std::string background = images + "redspot.jpg";
    const std::string icon = images + "icon.png";
    struct fifo_case {
        const char *name;
        std::string fifo, message;
    };
    const fifo_case cases[] = {
        {"the background", background,
         "\nError: I could not open the background image:\n" + background + "\n"},
        {"the icon", icon, "\nError: I could not load the icon image: " + icon + "\n"},
    };
    for (const fifo_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(background);
        std::filesystem::remove(icon);
        if (c.fifo == icon)
            std::filesystem::copy_file(std::string(SHARDFIELD_SOURCE_DIR) + "/data/images/redspot.jpg",
                                       background);
        ASSERT_EQ(mkfifo(c.fifo.c_str(), 0600), 0);
        const std::string home = make_temp_home();
        ProgramSetup setup;
        setup.env = {dummy_video, {"HOME", home}};
        setup.timeout_s = 10;
        const ProgramRun run = run_program(SHARDFIELD_FIFO_DATA_EXE, program_name, {}, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, no_joystick + c.message +
                               sdl_error_tail("Couldn't open " + c.fifo + ": not a plain file"));
        EXPECT_TRUE(folder_entries(home).empty()) << "the state file was touched";
        remove_tree(home);
    }
    std::filesystem::remove(background);
    std::filesystem::remove(icon);
}

}  // namespace
