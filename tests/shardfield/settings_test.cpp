// The settings file: what each line sets, the warning each bad line gets (file and line,
// its default kept), the clashes between actions' keys, the file's own troubles (missing,
// not a plain file, huge, not text), where it is looked for, and the example file.
#include "play/controls.h"
#include "scores/entries.h"
#include "shardfield/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace play {

// The operator stands in namespace play so that argument-dependent lookup finds it when
// all_defaults compares the bindings. All four fields count whatever the kind, so two button
// inputs with the same button still differ if their key or mod does.
bool operator==(const input_type &a, const input_type &b)
{
    return a.kind == b.kind && a.key == b.key && a.mod == b.mod && a.button == b.button;
}

// Only the first count inputs are compared: what earlier bindings left in the slots beyond count
// makes no difference. Order does, so a,b is not equal to b,a.
bool operator==(const binding_type &a, const binding_type &b)
{
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i)
        if (!(a.inputs[i] == b.inputs[i]))
            return false;
    return true;
}

}  // namespace play

namespace {

using play::action;
using shardfield::display_settings;
using shardfield::fullscreen_fit;

class Settings : public ::testing::Test {
protected:
    void SetUp() override { shardfield::reset_settings(); }
    void TearDown() override { shardfield::reset_settings(); }

    // What reading the text printed; problems counts what it returned.
    std::string read(const std::string &text, const char *file = "my.ini")
    {
        char *buffer = nullptr;
        size_t size = 0;
        // open_memstream allocates the buffer itself and sets buffer and size for certain only at
        // a flush or close, so the stream must be closed before either is used. The buffer then
        // belongs to the caller, who frees it after copying.
        FILE *out = open_memstream(&buffer, &size);
        problems = shardfield::read_settings_text(file, text, out);
        std::fclose(out);
        std::string printed(buffer, size);
        std::free(buffer);
        return printed;
    }

    // Captures the output as read does, but goes through the file system. A null path asks for the
    // usual place, which depends on XDG_CONFIG_HOME and HOME.
    std::string read_file(const char *path)
    {
        char *buffer = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&buffer, &size);
        problems = shardfield::read_settings(path, out);
        std::fclose(out);
        std::string printed(buffer, size);
        std::free(buffer);
        return printed;
    }

    // Writes an action's inputs in their stored order, in a short form for comparing: fire's
    // defaults come out as return,space,b1.
    static std::string keys(action a)
    {
        const play::binding_type &b = play::bindings[int(a)];
        std::string text;
        for (int i = 0; i < b.count; ++i) {
            const play::input_type &in = b.inputs[i];
            text += i > 0 ? "," : "";
            // Whatever is neither a button nor the other buttons is taken for a key. The modifier
            // is compared as a whole, so only exactly KMOD_ALT or KMOD_CTRL gets a prefix.
            if (in.kind == play::input_kind::button)
                text += "b" + std::to_string(in.button);
            else if (in.kind == play::input_kind::other_buttons)
                text += "others";
            else
                text += std::string(in.mod == KMOD_ALT ? "alt+" : in.mod == KMOD_CTRL ? "ctrl+" : "") +
                        play::key_name(in.key);
        }
        return text;
    }

    static bool all_defaults()
    {
        return play::bindings == play::default_bindings &&
               play::turn_axis == play::default_turn_axis && display_settings.scale == 0 &&
               display_settings.fullscreen == 0 && display_settings.fit == fullscreen_fit::sharp;
    }

    // What the last read or read_file returned. It can exceed the number of printed lines, since
    // long runs of warnings are cut short.
    int problems = 0;
};

// Besides the values, the text varies the spelling: indented lines, a setting's name and a value
// in capitals, a carriage return before the newline, and two spaces inside a key's name. None of
// these may bring a warning.
TEST_F(Settings, EachSettingTakesItsValue)
{
    const std::string printed = read(
        "# my keys\n"
        "\n"
        "   rotate_left = a, Left\n"
        "ROTATE_RIGHT=d\n"
        "thrust = w, button 4\r\n"
        "fire = Left  Ctrl, alt+x, comma\n"
        "back_into_play = b, other buttons\n"
        "back_to_title = tab\n"
        "pause = p, [0], button 9\n"
        "toggle_fullscreen = f11, ctrl+f\n"
        "new_game = n, button 7\n"
        "turn_axis = 3\n"
        "scale = 3\n"
        "fullscreen = YES\n"
        "fullscreen_scale = fill\n");
    EXPECT_EQ(printed, "");
    EXPECT_EQ(problems, 0);
    EXPECT_EQ(keys(action::rotate_left), "a,left");
    EXPECT_EQ(keys(action::rotate_right), "d");
    EXPECT_EQ(keys(action::thrust), "w,b4");
    // The third key is the comma itself, whose name is a comma, so the text ends in a separator
    // followed by the key.
    EXPECT_EQ(keys(action::fire), "left ctrl,alt+x,,");
    EXPECT_EQ(keys(action::back_into_play), "b,others");
    EXPECT_EQ(keys(action::back_to_title), "tab");
    EXPECT_EQ(keys(action::pause), "p,[0],b9");
    EXPECT_EQ(keys(action::toggle_fullscreen), "f11,ctrl+f");
    EXPECT_EQ(keys(action::new_game), "n,b7");
    EXPECT_EQ(play::turn_axis, 3);
    EXPECT_EQ(display_settings.scale, 3);
    EXPECT_EQ(display_settings.fullscreen, 1);
    EXPECT_EQ(display_settings.fit, fullscreen_fit::fill);
}

TEST_F(Settings, NothingOrOnlyCommentsGivesTheDefaults)
{
    // The last text spells out two defaults and has no newline at its end. There is no reset
    // between the rounds, as each must leave the defaults in place.
    for (const char *text : {"", "\n\n", "# nothing\n   # at all\n", "scale = auto\nfullscreen = no"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read(text), "");
        EXPECT_TRUE(all_defaults());
    }
    // The word none empties the list, giving a count of 0, whereas a line with nothing after the
    // equals sign is warned about and keeps the default.
    read("fire = none\nturn_axis = none\n");
    EXPECT_EQ(play::bindings[int(action::fire)].count, 0);
    EXPECT_EQ(play::turn_axis, play::no_axis);
}

// One bad line among good ones: its warning names the file and the line, the line's
// setting keeps its default, and the good lines around it count.
TEST_F(Settings, EachBadLineIsWarnedAboutAndKeepsItsDefault)
{
    struct Case {
        const char *line;
        const char *warning;  // after "Warning: my.ini:2: "
    };
    const Case cases[] = {
        {"scale = 0", "scale: \"0\" is not auto or a whole number from 1 to 16; the default is kept"},
        {"scale = 17", "scale: \"17\" is not auto or a whole number from 1 to 16; the default is kept"},
        {"scale = -2", "scale: \"-2\" is not auto or a whole number from 1 to 16; the default is kept"},
        {"scale = 2.5", "scale: \"2.5\" is not auto or a whole number from 1 to 16; the default is kept"},
        {"scale =", "scale: \"\" is not auto or a whole number from 1 to 16; the default is kept"},
        {"fullscreen = maybe", "fullscreen: \"maybe\" is not yes or no; the default is kept"},
        {"fullscreen_scale = stretch",
         "fullscreen_scale: \"stretch\" is not whole or fill; the default is kept"},
        {"turn_axis = 256", "turn_axis: \"256\" is not none or an axis from 0 to 255; the default is kept"},
        {"fire = blorp", "fire: no key is called \"blorp\"; the default is kept"},
        {"fire = alt+", "fire: no key is called \"alt+\"; the default is kept\n"
                        "Warning: my.ini:2: did you mean alt?"},
        {"fire = ,", "fire: an empty item in the list (the comma key is written comma); the "
                     "default is kept\nWarning: my.ini:2: fire: an empty item in the list (the "
                     "comma key is written comma); the default is kept"},
        {"fire = tab",
         "fire: tab quits on the title screen: only back_to_title can have it; the default is kept"},
        {"fire = button 256", "fire: \"button 256\": joystick buttons go from 0 to 255; the default is kept"},
        {"fire = button one", "fire: \"button one\": joystick buttons go from 0 to 255; the default is kept"},
        {"fire = button 99999999999",  // no overflow on the way
         "fire: \"button 99999999999\": joystick buttons go from 0 to 255; the default is kept"},
        {"fire =", "fire: no keys given (write none for no keys at all); the default is kept"},
        {"fire = a, b, c, d, e, f, g, h, i", "fire: more than 8 keys and buttons; the default is kept"},
        {"new_game = space",
         "new_game: space plays on the title screen and cannot start a new game; the default is kept"},
        {"toggle_fullscreen = return",
         "toggle_fullscreen: return plays on the title screen and cannot switch to full screen; the "
         "default is kept"},
        {"score_table = backspace",
         "score_table: backspace plays on the title screen and cannot show the score table; the "
         "default is kept"},
        {"name = ", "name: \"\" is no name: 1 to 12 letters, digits and single spaces between"
                   " words; the default is kept"},
        {"name = ABCDEFGHIJKLM", "name: \"ABCDEFGHIJKLM\" is no name: 1 to 12 letters, digits"
                                 " and single spaces between words; the default is kept"},
        {"name = Jo-Ann", "name: \"Jo-Ann\" is no name: 1 to 12 letters, digits and single"
                          " spaces between words; the default is kept"},
        {"fire = up", "up is already a key of thrust; this line is ignored"},
        {"pause = button 1", "button 1 is already a key of fire; this line is ignored"},
        {"fire = x, other buttons",
         "other buttons is already a key of back_into_play; this line is ignored"},
        {"just some words", "\"just some words\" is not a setting: write key = value"},
        {"colour = red", "no setting is called \"colour\""},
        {"fire = a\tb", "fire: no key is called \"a b\"; the default is kept"},
        // The C1 controls, in UTF-8 and as single bytes, reach the terminal escaped; other
        // UTF-8 as written.
        {"fire = x\xc2\x9b" "2J\xc2\x9d" "0;t", "fire: no key is called \"x\\xc2\\x9b2J\\xc2\\x9d0;t\"; the default is kept"},
        {"scale = \x9b" "31m\xc5\x9b", "scale: \"\\x9b31m\xc5\x9b\" is not auto or a whole number from 1 to 16; the default is kept"},
        {"k\x9d\xc3\xa9 = 1", "no setting is called \"k\\x9d\xc3\xa9\""},
        {"= 3", "no setting is called \"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        shardfield::reset_settings();
        const std::string printed =
            read(std::string("turn_axis = 2\n") + c.line + "\nback_to_title = q\n");
        EXPECT_EQ(printed, std::string("Warning: my.ini:2: ") + c.warning + "\n");
        EXPECT_EQ(problems, std::string(c.line) == "fire = ," ? 2 : 1);
        // The line's setting is as before it, the lines around it are taken.
        EXPECT_EQ(play::turn_axis, 2);
        EXPECT_EQ(keys(action::back_to_title), "q");
        play::bindings[int(action::back_to_title)] = play::default_bindings[int(action::back_to_title)];
        play::turn_axis = play::default_turn_axis;
        EXPECT_TRUE(all_defaults());
    }
}

// An item of a list that names nothing is left out, with a warning and the name it was
// perhaps meant to be; the rest of the list counts. Only when nothing is left does the
// action keep its default.
TEST_F(Settings, ABadItemIsLeftOutAndTheRestOfTheListCounts)
{
    struct Case {
        const char *line;
        const char *fire;      // fire's keys then
        const char *warnings;  // each line after "Warning: my.ini:1: "
    };
    const Case cases[] = {
        {"fire = x, spcae", "x",
         "fire: no key is called \"spcae\"; left out, the line's other keys count\n"
         "did you mean space?\n"},
        {"fire = x, alt+retrun", "x",
         "fire: no key is called \"retrun\"; left out, the line's other keys count\n"
         "did you mean alt+return?\n"},
        {"fire = a,,b", "a,b",
         "fire: an empty item in the list (the comma key is written comma); left out, the "
         "line's other keys count\n"},
        {"fire = x, tab", "x",
         "fire: tab quits on the title screen: only back_to_title can have it; left out, the "
         "line's other keys count\n"},
        {"fire = x, button 300, qwertyuiop", "x",
         "fire: \"button 300\": joystick buttons go from 0 to 255; left out, the line's other "
         "keys count\n"
         "fire: no key is called \"qwertyuiop\"; left out, the line's other keys count\n"},
        {"fire = spcae, escpae", "return,space,b1",
         "fire: no key is called \"spcae\"; the default is kept\ndid you mean space?\n"
         "fire: no key is called \"escpae\"; the default is kept\ndid you mean escape?\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        shardfield::reset_settings();
        std::string expected;
        for (std::string rest = c.warnings; !rest.empty(); rest.erase(0, rest.find('\n') + 1))
            expected += "Warning: my.ini:1: " + rest.substr(0, rest.find('\n') + 1);
        EXPECT_EQ(read(std::string(c.line) + "\n"), expected);
        EXPECT_EQ(keys(action::fire), c.fire);
    }
    // "enter" is two keys, both the title's own: nothing of the list is left.
    shardfield::reset_settings();
    EXPECT_EQ(read("new_game = enter\n"),
              "Warning: my.ini:1: new_game: return plays on the title screen and cannot start a "
              "new game; the default is kept\n"
              "Warning: my.ini:1: new_game: keypad enter plays on the title screen and cannot "
              "start a new game; the default is kept\n");
    EXPECT_EQ(keys(action::new_game), "n");
}

// Besides SDL's names, the names players write: each one line that needs no warning.
TEST_F(Settings, TheNamesPlayersWriteAreTaken)
{
    struct Case {
        const char *value;
        const char *keys;  // as the settings file writes them
    };
    const Case cases[] = {
        {"enter", "return, keypad enter"},
        {"Enter", "return, keypad enter"},
        {"keypad enter", "keypad enter"},
        {"kp_enter", "keypad enter"},
        {"alt+enter", "alt+return, alt+keypad enter"},
        {"return", "return"},
        {"shift", "left shift, right shift"},
        {"ctrl", "left ctrl, right ctrl"},
        {"esc", "escape"},
        {"ESC", "escape"},
        {"pgup", "page up"},
        {"page-down", "page down"},
        {"spacebar", "space"},
        {"space bar", "space"},
        {"left_shift", "left shift"},
        {"LeftShift", "left shift"},
        {"rshift", "right shift"},
        {"arrow right", "right"},
        {"left arrow", "left"},
        {"del", "delete"},
        {"capslock", "caps lock"},
        {"keypad 5", "[5]"},
        {"kp5", "[5]"},
        {"numpad plus", "[+]"},
        {"period", "."},
        {"minus", "-"},
        {"equals", "equals"},  // SDL's name, the keypad's =, stays as SDL has it
        {"-", "-"},
        {"_", "_"},
        {"hat left", "hat left"},
        {"d-pad up", "hat up"},
        {"dpad right", "hat right"},
        {"shift, left shift", "left shift, right shift"},  // the same key twice counts once
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        shardfield::reset_settings();
        // Every other action without keys: none of them is taken from another.
        EXPECT_EQ(read("rotate_left = none\nrotate_right = none\nthrust = none\nfire = none\n"
                       "back_into_play = none\nback_to_title = none\ntoggle_fullscreen = none\n"
                       "pause = " + std::string(c.value) + "\n"),
                  "");
        const play::binding_type &b = play::bindings[int(action::pause)];
        std::string text;
        for (int i = 0; i < b.count; ++i)
            text += (i > 0 ? ", " : "") + play::input_words(b.inputs[i]);
        EXPECT_EQ(text, c.keys);
    }
}

// A key that two lines give to two actions: the later line gives way; its action keeps its
// own keys, and so no longer takes them from the other. Swapping two actions' keys needs
// no order.
TEST_F(Settings, TheLaterOfTwoClashingLinesGivesWay)
{
    EXPECT_EQ(read("fire = up\nthrust = return\n"), "");
    EXPECT_EQ(keys(action::fire), "up");
    EXPECT_EQ(keys(action::thrust), "return");

    shardfield::reset_settings();
    EXPECT_EQ(read("thrust = x\nfire = x\n"),
              "Warning: my.ini:2: x is already a key of thrust; this line is ignored\n");
    EXPECT_EQ(keys(action::thrust), "x");
    // The losing action goes back to its full default list; it is not left without keys.
    EXPECT_EQ(keys(action::fire), "return,space,b1");

    // Giving way brings fire's defaults back, which line 3's pause then clashes with.
    shardfield::reset_settings();
    // No line gives space to fire, so comparing only the keys written in the file would miss this
    // second clash.
    EXPECT_EQ(read("thrust = x\nfire = x\npause = space\n"),
              "Warning: my.ini:2: x is already a key of thrust; this line is ignored\n"
              "Warning: my.ini:3: space is already a key of fire; this line is ignored\n");
    EXPECT_EQ(keys(action::pause), "p,pause");

    // The same action twice: the last line counts, no clash with itself.
    shardfield::reset_settings();
    EXPECT_EQ(read("fire = x\nfire = y\n"), "");
    EXPECT_EQ(keys(action::fire), "y");
    // A modifier makes another key; the same one twice in a list counts once.
    shardfield::reset_settings();
    // Plain up is a default key of thrust, so the silence here also shows that a modifier keeps
    // keys apart between two actions.
    EXPECT_EQ(read("pause = alt+up, ctrl+up, alt+up\n"), "");
    EXPECT_EQ(keys(action::pause), "alt+up,ctrl+up");
}

// The player's name in the score table: as written, in capitals; the login name without one.
TEST_F(Settings, TheNameIsThePlayersOwn)
{
    const std::string login = shardfield::player_name;  // reset_settings made it of the login
    EXPECT_FALSE(login.empty());
    EXPECT_EQ(read("name = Ada  Lovelace\n"),
              "Warning: my.ini:1: name: \"Ada  Lovelace\" is no name: 1 to 12 letters, digits and"
              " single spaces between words; the default is kept\n");
    EXPECT_EQ(shardfield::player_name, login);
    EXPECT_EQ(read("name = Ada L\n"), "");
    EXPECT_EQ(shardfield::player_name, "ADA L");
    EXPECT_EQ(read(""), "");
    EXPECT_EQ(shardfield::player_name, login);
}

// The score table's key came later than every other setting: a file that gives h to
// another action keeps working as it did, without a word, and the table goes without h.
TEST_F(Settings, TheScoreTablesKeyGivesWayToOlderLines)
{
    EXPECT_EQ(keys(action::score_table), "h");
    EXPECT_EQ(read("fire = h, space\n"), "");
    EXPECT_EQ(keys(action::fire), "h,space");
    EXPECT_EQ(keys(action::score_table), "");
    shardfield::reset_settings();
    EXPECT_EQ(read("new_game = h\nscore_table = f1, button 5\n"), "");
    EXPECT_EQ(keys(action::new_game), "h");
    EXPECT_EQ(keys(action::score_table), "f1,b5");
    // A line of its own is as any other: the later of two gives way.
    shardfield::reset_settings();
    EXPECT_EQ(read("score_table = x\nfire = x\n"),
              "Warning: my.ini:2: x is already a key of score_table; this line is ignored\n");
}

TEST_F(Settings, WarningsComeInTheOrderOfTheLines)
{
    EXPECT_EQ(read("fire = up\nscale = huge\n"),
              "Warning: my.ini:1: up is already a key of thrust; this line is ignored\n"
              "Warning: my.ini:2: scale: \"huge\" is not auto or a whole number from 1 to 16; "
              "the default is kept\n");
    EXPECT_EQ(problems, 2);
}

TEST_F(Settings, AFileFullOfMistakesGivesTwentyWarningsAndACount)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "nonsense\n";
    const std::string printed = read(text);
    // The return value counts all the problems, including the 10 that are not printed.
    EXPECT_EQ(problems, 30);
    std::istringstream lines(printed);
    std::string line;
    int n = 0;
    while (std::getline(lines, line))
        ++n;
    // Twenty warnings and one closing line, which carries the number of the first line left out,
    // 21.
    EXPECT_EQ(n, 21);
    EXPECT_NE(printed.find("Warning: my.ini:20: \"nonsense\""), std::string::npos);
    EXPECT_NE(printed.find("Warning: my.ini:21: 10 more problems are not shown\n"), std::string::npos);
}

// Whatever comes before a line that is not text counts; that line and the rest do not.
TEST_F(Settings, BinaryDataEndsTheReading)
{
    // The length is given because the string would otherwise end at the zero byte. Its 30
    // characters stop just before the last newline, so the control bytes join the third line.
    const std::string text = std::string("scale = 2\nfire = x\0y\nscale = 3\n", 30) + "\x01\x02\x03";
    EXPECT_EQ(read(text), "Warning: my.ini:2: not text (a control character or a zero byte): this "
                          "line and the rest are ignored\n");
    EXPECT_EQ(display_settings.scale, 2);
    // Nothing of the broken line is used, not even the x before the zero byte.
    EXPECT_EQ(keys(action::fire), "return,space,b1");

    shardfield::reset_settings();
    // These are the first bytes of an ELF program. The E is written as \x45 because a hex escape
    // would swallow a plain E after \x7F.
    EXPECT_EQ(read(std::string("\x7F\x45LF\x02\x01\x01", 7)),
              "Warning: my.ini:1: not text (a control character or a zero byte): this line and "
              "the rest are ignored\n");
    EXPECT_TRUE(all_defaults());
}

TEST_F(Settings, AHugeFileIsCutOff)
{
    // Whole lines up to five bytes short of the limit, then a line across it.
    std::string text = "scale = 2\n";
    const std::string padding(99, '#');
    // Each round adds 100 bytes, and the loop ends with between 101 and 200 bytes still free, so
    // the unsigned subtraction below cannot wrap.
    while (text.size() + 200 < shardfield::max_settings_bytes)
        text += padding + "\n";
    // With the limit at 65536 bytes, the loop stops at 65410; 120 marks and a newline then bring
    // the text to 65531, five short of the limit.
    text += std::string(shardfield::max_settings_bytes - 5 - text.size() - 1, '#') + "\n";
    ASSERT_EQ(text.size(), shardfield::max_settings_bytes - 5);
    // Every line so far ends in a newline, so the next line's number is one more than their count.
    const int cut_line = int(std::count(text.begin(), text.end(), '\n')) + 1;
    text += "scale = 3\n";  // straddles the limit
    text += std::string(1000, '#') + "\n";
    const std::string printed = read(text);
    EXPECT_EQ(printed, "Warning: my.ini:" + std::to_string(cut_line) +
                           ": the file is larger than 64 KiB: this line and the rest are ignored\n");
    EXPECT_EQ(display_settings.scale, 2);

    // Up to the limit exactly, everything counts.
    shardfield::reset_settings();
    std::string full = "scale = 4\n";
    // Ten bytes for the first line, 65525 marks and a newline make 65536, the limit itself.
    full += std::string(shardfield::max_settings_bytes - full.size() - 1, '#') + "\n";
    ASSERT_EQ(full.size(), shardfield::max_settings_bytes);
    EXPECT_EQ(read(full), "");
    EXPECT_EQ(display_settings.scale, 4);
}

// Adds a temporary folder of its own to each test, on top of the resets in Settings.
class SettingsFile : public Settings {
protected:
    void SetUp() override
    {
        Settings::SetUp();
        // mkdtemp writes the folder's real name over the X's, so this must be a writable array,
        // not a pointer to a literal.
        char folder[] = "/tmp/shardfield-settings-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + dir + "'").c_str());
        Settings::TearDown();
    }
    // Any folder within name must already exist, as a file stream does not create folders. The
    // stream is a temporary, so the file is flushed and closed before the path is returned.
    std::string write(const std::string &name, const std::string &text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir;
};

TEST_F(SettingsFile, IsReadFromItsPlaceOrTheOneNamed)
{
    const std::string path = write("keys.ini", "fire = x\n\nscale = nine\n");
    EXPECT_EQ(read_file(path.c_str()),
              "Warning: " + path + ":3: scale: \"nine\" is not auto or a whole number from 1 to 16; "
              "the default is kept\n");
    EXPECT_EQ(keys(action::fire), "x");

    // The usual place: under XDG_CONFIG_HOME, else under HOME's .config.
    const char *home = std::getenv("HOME");
    // Copied, because the setenv and unsetenv calls below may invalidate the pointer getenv gave.
    const std::string saved_home = home != nullptr ? home : "";
    // mkdir makes one level at a time, so the parent comes first.
    mkdir((dir + "/xdg").c_str(), 0700);
    mkdir((dir + "/xdg/shardfield").c_str(), 0700);
    write("xdg/shardfield/settings.ini", "scale = 5\n");
    setenv("XDG_CONFIG_HOME", (dir + "/xdg").c_str(), 1);
    EXPECT_EQ(shardfield::default_settings_path(), dir + "/xdg/shardfield/settings.ini");
    EXPECT_EQ(read_file(nullptr), "");
    EXPECT_EQ(display_settings.scale, 5);

    // HOME now points into the temporary folder, so the fallback never reaches the settings of
    // whoever runs the tests.
    setenv("HOME", dir.c_str(), 1);
    // An empty or relative XDG_CONFIG_HOME is treated as if it were not set.
    for (const char *xdg : {"", "relative/place"}) {
        setenv("XDG_CONFIG_HOME", xdg, 1);
        EXPECT_EQ(shardfield::default_settings_path(), dir + "/.config/shardfield/settings.ini");
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(shardfield::default_settings_path(), dir + "/.config/shardfield/settings.ini");
    // No file in the usual place is no problem at all.
    shardfield::reset_settings();
    EXPECT_EQ(read_file(nullptr), "");
    EXPECT_EQ(problems, 0);
    EXPECT_TRUE(all_defaults());
    // With neither variable set there is no usual place, and the path is empty.
    unsetenv("HOME");
    EXPECT_EQ(shardfield::default_settings_path(), "");
    setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(SettingsFile, TroubleWithTheFileItselfIsOneWarning)
{
    const std::string missing = dir + "/missing.ini";
    EXPECT_EQ(read_file(missing.c_str()),
              "Warning: " + missing +
                  ": No such file or directory; the game starts with the default settings\n");
    EXPECT_EQ(problems, 1);

    EXPECT_EQ(read_file(dir.c_str()),
              "Warning: " + dir + ": not a plain file; the game starts with the default settings\n");

    // A name with controls in it (C0 and C1) is shown escaped.
    EXPECT_EQ(read_file((dir + "/\x1b]2;x\x07\xc2\x9b.ini").c_str()),
              "Warning: " + dir +
                  "/\\x1b]2;x\\x07\\xc2\\x9b.ini: No such file or directory; the game starts "
                  "with the default settings\n");

    // A FIFO nobody writes to: refused at once, not waited on.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_file(fifo.c_str()),
              "Warning: " + fifo + ": not a plain file; the game starts with the default settings\n");

    if (geteuid() != 0) {  // root reads whatever the permissions say
        const std::string locked = write("locked.ini", "scale = 2\n");
        chmod(locked.c_str(), 0);
        EXPECT_EQ(read_file(locked.c_str()),
                  "Warning: " + locked +
                      ": Permission denied; the game starts with the default settings\n");
    }
    EXPECT_TRUE(all_defaults());
}

// The example installed with the game is what the table of settings says, and reading it
// gives exactly the defaults.
TEST_F(Settings, TheExampleFileShowsEverySettingWithItsDefault)
{
    std::ifstream file(SHARDFIELD_SOURCE_DIR "/docs/settings.ini", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), shardfield::example_settings())
        << "docs/settings.ini should read:\n" << shardfield::example_settings();
    EXPECT_EQ(read(text.str()), "");
    EXPECT_TRUE(all_defaults());
    for (const char *name : play::action_names)
        EXPECT_NE(text.str().find(std::string("\n") + name + " = "), std::string::npos) << name;
    for (const char *name : {"turn_axis", "scale", "fullscreen", "fullscreen_scale"})
        EXPECT_NE(text.str().find(std::string("\n") + name + " = "), std::string::npos) << name;
    EXPECT_NE(text.str().find("\n# name =\n"), std::string::npos) << "the name is the player's own";
}

}  // namespace
