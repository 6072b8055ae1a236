// shardfield/settings: the settings table, the reading of a file's lines, the clashes
// between the keys of different actions, and the file itself (see settings.h).
#include "shardfield/settings.h"

#include "platform/platform.h"
#include "platform/printable.h"
#include "play/controls.h"
#include "saved/file_write.h"
#include "scores/entries.h"
#include "scores/table.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace shardfield {

namespace {

enum class setting_kind { binding, axis, scale, yes_no, fit, name };

struct setting_type {
    const char *name;
    setting_kind kind;
    const char *about;  // the example file's line about it
};

// Every setting, in the example file's order; the controls first, in play's order of
// actions, so that the index of a binding is its action's.
constexpr std::array<setting_type, play::action_count + 5> settings_table = {{
    {play::action_names[0], setting_kind::binding, "turn the ship anticlockwise"},
    {play::action_names[1], setting_kind::binding, "turn the ship clockwise"},
    {play::action_names[2], setting_kind::binding, "fire the engine"},
    {play::action_names[3], setting_kind::binding, "shoot"},
    {play::action_names[4], setting_kind::binding,
     "bring the ship back at once after a crash, instead of waiting"},
    {play::action_names[5], setting_kind::binding, "leave for the title screen (the game stays pending)"},
    {play::action_names[6], setting_kind::binding, "pause and go on"},
    {play::action_names[7], setting_kind::binding,
     "switch between window and full screen (also on the title screen)"},
    {play::action_names[8], setting_kind::binding,
     "on the title screen, start a new game (a pending one is dropped, as with START)"},
    {play::action_names[9], setting_kind::binding,
     "on the title screen, show the score table (h, unless a line of this file gives h to"
     " another action)"},
    {"turn_axis", setting_kind::axis,
     "the joystick axis that turns the ship (its negative side turns left), or none"},
    {"scale", setting_kind::scale,
     "the window's first size: auto (as large as fits four fifths of the desktop) or 1 to 16 "
     "times 480 x 272"},
    {"fullscreen", setting_kind::yes_no, "start in full screen, as --fullscreen: no or yes"},
    {"fullscreen_scale", setting_kind::fit,
     "full screen and a resized window show the picture as large as fits, sharp (sharp), or "
     "enlarge it by the largest whole number that fits (whole), centred on black; or full "
     "screen stretches it to the screen's height (fill)"},
    {"name", setting_kind::name,
     "your name in the score table: 1 to 12 letters, digits and single spaces between words, "
     "shown in capitals (by default your login name, or PLAYER)"},
}};
// Index action_count must be the first row after the bindings. A binding row added or left out
// without changing play's actions moves turn_axis away from there and stops the build, before an
// index could stand for the wrong action.
static_assert(settings_table[play::action_count].kind == setting_kind::axis,
              "the bindings come first, one for each action");

// Size of the buffer the reasons are written to; snprintf cuts a longer one short and still ends
// it with a zero byte.
constexpr std::size_t message_size = 200;
constexpr int quoted = 40;  // characters of the player's text quoted in a message

struct warning_type {
    int line;  // 0: about the whole file
    std::string text;
    std::string nearest = "";  // a name it was perhaps meant to be, said on a line after it
};

// What the lines read so far ask for; line 0 marks a default.
struct wish_type {
    play::bindings_type bindings = play::default_bindings;
    std::array<int, play::action_count> binding_line{};
    int turn_axis = play::default_turn_axis;
    display_settings_type display;
    std::string name;  // "" for the default
};

// The precision for %.*s, which wants an int. It is needed even for short text, since a
// string_view need not end in a zero byte: 12 bytes give 12, 300 give 40.
int quoted_size(std::string_view text)
{
    return int(std::min<std::size_t>(text.size(), quoted));
}

// A line holds text when it has no control character but tabs (and a carriage return at
// its end, from a file written on another system).
bool is_text(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t' || (c == '\r' && i + 1 == line.size()))
            continue;
        // A zero byte falls under 0x20 and is refused. The cast to unsigned char lets bytes from
        // 0x80 up pass, so UTF-8 in a comment is accepted; a carriage return in the middle of a
        // line is not.
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// A whole number from 0 to max written in plain digits, or -1.
int whole_number(std::string_view text, int max)
{
    // Five digits reach at most 99999, so n cannot overflow an int. Leading zeros count towards
    // the five: 00003 gives 3, while 000003 gives -1.
    if (text.empty() || text.size() > 5)
        return -1;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= max ? n : -1;
}

std::string binding_text(const play::binding_type &binding)
{
    if (binding.count == 0)
        return "none";
    std::string text;
    for (int i = 0; i < binding.count; ++i)
        text += (i > 0 ? ", " : "") + play::input_words(binding.inputs[i]);
    return text;
}

std::string default_text(const setting_type &s, int index)
{
    switch (s.kind) {
    case setting_kind::binding:
        return binding_text(play::default_bindings[index]);
    case setting_kind::axis:
        return std::to_string(play::default_turn_axis);
    case setting_kind::scale:
        return "auto";
    case setting_kind::yes_no:
        return "no";
    case setting_kind::fit:
        return "sharp";
    case setting_kind::name:
        break;  // the player's own: the example leaves it out
    }
    return "";
}

// A binding's value into wish. Each of its items that names nothing (or a key the title
// keeps for itself) is warned about and left out; when nothing is left of the list the
// default stays. False with the reason in `error` when the whole value is no binding.
bool take_binding(const setting_type &s, int index, std::string_view value, int line,
                  wish_type &wish, std::vector<warning_type> &warnings, char *error)
{
    play::binding_type binding;
    std::vector<play::item_problem> bad;
    if (!play::parse_binding(value, binding, bad, error, message_size))
        return false;
    play::binding_type kept;
    for (int i = 0; i < binding.count; ++i) {
        const SDLKey taken = play::clash_with_title(play::action(index), binding.inputs[i]);
        if (taken == SDLK_TAB) {
            bad.push_back({"tab quits on the title screen: only back_to_title can have it", ""});
        } else if (taken != SDLK_UNKNOWN) {
            std::snprintf(error, message_size, "%s plays on the title screen and cannot %s",
                          play::input_words(binding.inputs[i]).c_str(),
                          index == int(play::action::new_game)      ? "start a new game"
                          : index == int(play::action::score_table) ? "show the score table"
                                                                    : "switch to full screen");
            bad.push_back({error, ""});
        } else {
            kept.inputs[kept.count++] = binding.inputs[i];
        }
    }
    const bool taken = kept.count > 0 || bad.empty();  // "none" leaves no keys, and is meant
    for (const play::item_problem &problem : bad)
        warnings.push_back({line,
                            std::string(s.name) + ": " + problem.what +
                                (taken ? "; left out, the line's other keys count"
                                       : "; the default is kept"),
                            problem.nearest});
    if (taken) {
        wish.bindings[index] = kept;
        wish.binding_line[index] = line;
    }
    return true;
}

// Reads one setting's value into wish; false with the reason in `error` when it is no
// value for that setting.
bool take_value(const setting_type &s, int index, std::string_view value, int line,
                wish_type &wish, std::vector<warning_type> &warnings, char *error)
{
    switch (s.kind) {
    case setting_kind::binding:
        return take_binding(s, index, value, line, wish, warnings, error);
    case setting_kind::axis: {
        const int axis = play::same_name(value, "none") ? play::no_axis
                                                  : whole_number(value, play::max_axis);
        if (axis == -1 && !play::same_name(value, "none")) {
            std::snprintf(error, message_size, "\"%.*s\" is not none or an axis from 0 to %d",
                          quoted_size(value), value.data(), play::max_axis);
            return false;
        }
        wish.turn_axis = axis;
        return true;
    }
    case setting_kind::scale: {
        const int scale = play::same_name(value, "auto") ? 0 : whole_number(value, max_scale);
        if (scale < 0 || (scale == 0 && !play::same_name(value, "auto"))) {
            std::snprintf(error, message_size, "\"%.*s\" is not auto or a whole number from 1 to %d",
                          quoted_size(value), value.data(), max_scale);
            return false;
        }
        wish.display.scale = scale;
        return true;
    }
    case setting_kind::yes_no:
        if (play::same_name(value, "yes") || play::same_name(value, "no")) {
            wish.display.fullscreen = play::same_name(value, "yes") ? 1 : 0;
            return true;
        }
        std::snprintf(error, message_size, "\"%.*s\" is not yes or no", quoted_size(value),
                      value.data());
        return false;
    case setting_kind::fit:
        if (play::same_name(value, "whole") || play::same_name(value, "fill") ||
            play::same_name(value, "sharp")) {
            wish.display.fit = play::same_name(value, "fill")    ? fullscreen_fit::fill
                               : play::same_name(value, "sharp") ? fullscreen_fit::sharp
                                                                 : fullscreen_fit::whole;
            return true;
        }
        std::snprintf(error, message_size, "\"%.*s\" is not whole or fill", quoted_size(value),
                      value.data());
        return false;
    case setting_kind::name:
        if (make_name(value, wish.name))
            return true;
        std::snprintf(error, message_size,
                      "\"%.*s\" is no name: 1 to %d letters, digits and single spaces between"
                      " words",
                      quoted_size(value), value.data(), int(max_name_length));
        return false;
    }
    return false;
}

// The score table's key came after the settings file did: its default gives way, without
// a word, to any line that gives that key to another action, so that every file written
// before it works as it did.
void give_way_to_older_keys(wish_type &wish)
{
    const int table = int(play::action::score_table);
    if (wish.binding_line[table] != 0)
        return;
    play::binding_type &keys = wish.bindings[table];
    for (int i = 0; i < keys.count;) {
        bool taken = false;
        for (int a = 0; a < play::action_count; ++a)
            for (int j = 0; a != table && wish.binding_line[a] != 0 && j < wish.bindings[a].count; ++j)
                taken = taken || play::inputs_clash(keys.inputs[i], wish.bindings[a].inputs[j]);
        if (taken) {
            for (int k = i; k + 1 < keys.count; ++k)
                keys.inputs[k] = keys.inputs[k + 1];
            --keys.count;
        } else {
            ++i;
        }
    }
}

// One key or button in two actions' lists: the later line of the two gives way, and its
// action keeps its defaults. Defaults never clash with each other, so each round drops a
// line of the file, until none clashes.
void settle_clashes(wish_type &wish, std::vector<warning_type> &warnings)
{
    for (;;) {
        int drop = -1;  // the action whose line gives way
        int other = -1;
        play::input_type taken{};
        for (int a = 0; a < play::action_count; ++a)
            for (int b = a + 1; b < play::action_count; ++b)
                for (int i = 0; i < wish.bindings[a].count; ++i)
                    for (int j = 0; j < wish.bindings[b].count; ++j) {
                        if (!play::inputs_clash(wish.bindings[a].inputs[i],
                                                wish.bindings[b].inputs[j]))
                            continue;
                        const bool a_later = wish.binding_line[a] > wish.binding_line[b];
                        const int later = a_later ? a : b;
                        if (drop < 0 || wish.binding_line[later] > wish.binding_line[drop]) {
                            drop = later;
                            other = a_later ? b : a;
                            taken = wish.bindings[a].inputs[i];
                        }
                    }
        if (drop < 0)
            return;
        warnings.push_back({wish.binding_line[drop],
                            play::input_words(taken) + " is already a key of " +
                                play::action_names[other] + "; this line is ignored"});
        wish.bindings[drop] = play::default_bindings[drop];
        wish.binding_line[drop] = 0;
    }
}

// A warning quotes the player's line, where a tab is a space between words.
std::string quoted_line(std::string_view text)
{
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    return printable(spaced);
}

void print_warnings(const char *file, std::vector<warning_type> &warnings, FILE *out)
{
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const warning_type &a, const warning_type &b) { return a.line < b.line; });
    const std::string name = printable(file);
    int shown = 0;
    for (const warning_type &w : warnings) {
        if (shown == max_warnings) {
            std::fprintf(out, "Warning: %s:%d: %d more problems are not shown\n", name.c_str(),
                         w.line, int(warnings.size()) - shown);
            return;
        }
        const std::string text = quoted_line(w.text);
        if (w.line > 0)
            std::fprintf(out, "Warning: %s:%d: %s\n", name.c_str(), w.line, text.c_str());
        else
            std::fprintf(out, "Warning: %s: %s\n", name.c_str(), text.c_str());
        if (!w.nearest.empty())
            std::fprintf(out, "Warning: %s:%d: did you mean %s?\n", name.c_str(), w.line,
                         w.nearest.c_str());
        ++shown;
    }
}

// Text as comment lines of at most 80 characters, broken between words.
std::string comment_lines(std::string_view text)
{
    // Two of the 80 characters go to the "# " in front.
    constexpr std::size_t width = 80 - 2;
    std::string lines;
    while (!text.empty()) {
        std::size_t cut = text.size();
        if (cut > width) {
            // A space at index 78 still counts, as the 78 characters before it fill the line
            // exactly. Text of 100 characters with its last such space at 75 gives a line of 75,
            // and trim then takes the space off the rest. A word too long for a line is cut at the
            // width, so every round makes progress.
            cut = text.rfind(' ', width);
            if (cut == std::string_view::npos)
                cut = width;
        }
        lines += "# " + std::string(text.substr(0, cut)) + "\n";
        text = play::trim(text.substr(cut));
    }
    return lines;
}

void file_warning(const char *file, const char *what, FILE *out)
{
    std::fprintf(out, "Warning: %s: %s; the game starts with the default settings\n",
                 printable(file).c_str(), what);
}

}  // namespace

std::string default_settings_path()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/shardfield/settings.ini";
    // A relative place would depend on where the game was started: the XDG rules say to
    // ignore it.
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config/shardfield/settings.ini";
    return "";
}

int read_settings_text(const char *file, std::string_view text, FILE *out)
{
    wish_type wish;
    std::vector<warning_type> warnings;
    char error[message_size];
    const bool cut = text.size() > max_settings_bytes;
    int line_number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++line_number;
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        if (cut && (end == std::string_view::npos || end >= max_settings_bytes)) {
            warnings.push_back({line_number, "the file is larger than 64 KiB: this line and the "
                                             "rest are ignored"});
            break;
        }
        const std::string_view raw = text.substr(start, stop - start);
        start = stop + 1;
        if (!is_text(raw)) {
            warnings.push_back({line_number, "not text (a control character or a zero byte): "
                                             "this line and the rest are ignored"});
            break;
        }
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = play::trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            std::snprintf(error, sizeof error, "\"%.*s\" is not a setting: write key = value",
                          quoted_size(line), line.data());
            warnings.push_back({line_number, error});
            continue;
        }
        const std::string_view key = play::trim(line.substr(0, equals));
        const std::string_view value = play::trim(line.substr(equals + 1));
        int index = -1;
        for (std::size_t i = 0; i < settings_table.size() && index < 0; ++i)
            if (play::same_name(key, settings_table[i].name))
                index = int(i);
        if (index < 0) {
            std::snprintf(error, sizeof error, "no setting is called \"%.*s\"", quoted_size(key),
                          key.data());
            warnings.push_back({line_number, error});
            continue;
        }
        const setting_type &s = settings_table[index];
        if (!take_value(s, index, value, line_number, wish, warnings, error))
            warnings.push_back({line_number, std::string(s.name) + ": " + error +
                                                 "; the default is kept"});
    }
    give_way_to_older_keys(wish);
    settle_clashes(wish, warnings);

    play::bindings = wish.bindings;
    player_name = wish.name.empty() ? name_from_login(login_name()) : wish.name;
    play::turn_axis = wish.turn_axis;
    display_settings = wish.display;
    print_warnings(file, warnings, out);
    return int(warnings.size());
}

int read_settings(const char *path, FILE *out)
{
    player_name = name_from_login(login_name());  // also without a file to read
    const std::string name = path != nullptr ? path : default_settings_path();
    if (name.empty())
        return 0;
    int why = 0;
    const int fd = open_regular_file(name, why);
    if (fd < 0) {
        if (why == ENOENT && path == nullptr)
            return 0;  // no settings file: the defaults
        file_warning(name.c_str(), why != 0 ? std::strerror(why) : "not a plain file", out);
        return 1;
    }
    // One byte more than is read, so that a file that goes on is known to.
    std::string text;
    const int why_not = read_at_most(fd, max_settings_bytes + 1, text);
    close(fd);
    if (why_not != 0) {
        file_warning(name.c_str(), std::strerror(why_not), out);
        return 1;
    }
    return read_settings_text(name.c_str(), text, out);
}

void reset_settings()
{
    play::reset_controls();
    display_settings = display_settings_type{};
    player_name = name_from_login(login_name());
}

std::string example_settings()
{
    std::string text =
        "# Shardfield's settings: copy this file to ~/.config/shardfield/settings.ini (or\n"
        "# $XDG_CONFIG_HOME/shardfield/settings.ini) and change what you like; the game\n"
        "# reads it when it starts and never writes it. Each line is key = value; a line\n"
        "# starting with # is a comment. A setting left out keeps the value shown here.\n"
        "#\n"
        "# Keys go by SDL's names, separated by commas: a to z, 0 to 9, left, right, up,\n"
        "# down, space, tab, escape, backspace, return (the big Enter key), left shift,\n"
        "# right ctrl, f1 to f15, [0] to [9] on the keypad, comma for the comma key, and\n"
        "# so on (docs/settings.md lists them all); enter is both Enter keys, keypad\n"
        "# enter the keypad's alone, and the usual other names (shift, esc, pgup, del and\n"
        "# more) are taken too. alt+ or ctrl+ in front asks for that modifier as well.\n"
        "# \"button N\" is the joystick's button N (from 0), \"other buttons\" every button\n"
        "# no other action has, \"hat left\" (right, up, down) a way of its hat or d-pad,\n"
        "# and none leaves an action without keys. A key belongs to one action only, and\n"
        "# tab, which quits on the title screen, to back_to_title only.\n";
    for (std::size_t i = 0; i < settings_table.size(); ++i) {
        const setting_type &s = settings_table[i];
        // Appended piece by piece: GCC 12 warns (-Wrestrict) of a string added in front
        // of another at -O3.
        text += '\n';
        text += comment_lines(s.about);
        if (s.kind == setting_kind::name) {
            text += "# ";  // the player's own by default: left out, as an example
            text += s.name;
            text += " =\n";
            continue;
        }
        text += s.name;
        text += " = ";
        text += default_text(s, int(i));
        text += '\n';
    }
    return text;
}

}  // namespace shardfield
