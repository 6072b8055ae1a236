#include "play/controls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace play {

namespace {

constexpr input_type key_input(SDLKey key, int mod = 0)
{
    return {input_kind::key, key, mod, 0};
}

constexpr input_type button_input(int button)
{
    return {input_kind::button, SDLK_UNKNOWN, 0, button};
}

// Stands for each button that no action in the same table names; the key and button fields mean
// nothing here.
constexpr input_type other_buttons_input()
{
    return {input_kind::other_buttons, SDLK_UNKNOWN, 0, 0};
}

constexpr input_type hat_input(int way)
{
    return {input_kind::hat, SDLK_UNKNOWN, 0, way};
}

// count is also the next free slot, so the inputs in use are the first count entries. A list must
// not exceed max_inputs, as entries are stored without a check.
constexpr binding_type make_binding(std::initializer_list<input_type> inputs)
{
    binding_type b{};
    for (const input_type &i : inputs)
        b.inputs[b.count++] = i;
    return b;
}

// What each action's own default key and button are: the loop knows an action by these.
// A button of an action without one of its own arrives as a press of its key.
constexpr std::array<SDLKey, action_count> own_key = {
    SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_RETURN, SDLK_LSHIFT, SDLK_ESCAPE, SDLK_p, SDLK_F11, SDLK_n,
};
// -1 marks an action without a button of its own. The fifth action has 2 because its default is
// the other buttons, and 2 is the first one the defaults do not name.
constexpr std::array<int, action_count> own_button = {-1, -1, 0, 1, 2, -1, -1, -1, -1};

constexpr std::size_t name_size = 16;
// The browser's SDL 1.2 has SDL 1.3's key codes underneath, up to its SDLK_LAST too; the
// page reads no settings file, but names its keys in the controls it shows.
constexpr int named_keys = SDLK_LAST;
using key_names_type = std::array<std::array<char, name_size>, named_keys>;

// Stops at 15 characters and leaves the rest of the slot as it was. The closing zero comes from
// the table having been zeroed, so each key should be named once.
constexpr void set_name(key_names_type &names, int key, const char *name)
{
    for (std::size_t i = 0; name[i] != '\0' && i + 1 < name_size; ++i)
        names[key][i] = name[i];
}

// A name made of a prefix, a number and a suffix ("world 12", "f7", "[3]").
constexpr void set_numbered(key_names_type &names, int key, const char *prefix, int number,
                            const char *suffix)
{
    std::array<char, name_size> text{};
    std::size_t n = 0;
    for (; prefix[n] != '\0'; ++n)
        text[n] = prefix[n];
    if (number >= 10)
        text[n++] = char('0' + number / 10);
    text[n++] = char('0' + number % 10);
    for (std::size_t i = 0; suffix[i] != '\0'; ++i)
        text[n++] = suffix[i];
    set_name(names, key, text.data());
}

// SDL 1.2's names of its keys, as SDL_GetKeyName gives them (the browser's keys by the
// same names, but for those it has not).
constexpr key_names_type make_key_names()
{
    key_names_type names{};
    set_name(names, SDLK_BACKSPACE, "backspace");
    set_name(names, SDLK_TAB, "tab");
    set_name(names, SDLK_CLEAR, "clear");
    set_name(names, SDLK_RETURN, "return");
    set_name(names, SDLK_PAUSE, "pause");
    set_name(names, SDLK_ESCAPE, "escape");
    set_name(names, SDLK_SPACE, "space");
    // The printable keys below 128 are named by their own character.
    for (int key = '!'; key <= '~'; ++key) {
        if (key >= 'A' && key <= 'Z')
            continue;  // SDL's keys are the lower-case letters
        if (key == '%' || key == '{' || key == '|' || key == '}' || key == '~')
            continue;  // SDL 1.2 has no key for these
        const char text[2] = {char(key), '\0'};
        set_name(names, key, text);
    }
    set_name(names, SDLK_DELETE, "delete");
#if !SDL_VERSION_ATLEAST(1, 3, 0)
    for (int i = 0; i <= 95; ++i)
        set_numbered(names, SDLK_WORLD_0 + i, "world ", i, "");
#endif
    // Not in one run in the browser's numbering.
    constexpr SDLKey keypad_digits[] = {SDLK_KP0, SDLK_KP1, SDLK_KP2, SDLK_KP3, SDLK_KP4,
                                        SDLK_KP5, SDLK_KP6, SDLK_KP7, SDLK_KP8, SDLK_KP9};
    for (int i = 0; i <= 9; ++i)
        set_numbered(names, keypad_digits[i], "[", i, "]");
    set_name(names, SDLK_KP_PERIOD, "[.]");
    set_name(names, SDLK_KP_DIVIDE, "[/]");
    set_name(names, SDLK_KP_MULTIPLY, "[*]");
    set_name(names, SDLK_KP_MINUS, "[-]");
    set_name(names, SDLK_KP_PLUS, "[+]");
    set_name(names, SDLK_KP_ENTER, "enter");
    set_name(names, SDLK_KP_EQUALS, "equals");
    set_name(names, SDLK_UP, "up");
    set_name(names, SDLK_DOWN, "down");
    set_name(names, SDLK_RIGHT, "right");
    set_name(names, SDLK_LEFT, "left");
    set_name(names, SDLK_INSERT, "insert");
    set_name(names, SDLK_HOME, "home");
    set_name(names, SDLK_END, "end");
    set_name(names, SDLK_PAGEUP, "page up");
    set_name(names, SDLK_PAGEDOWN, "page down");
    constexpr SDLKey function_keys[] = {SDLK_F1,  SDLK_F2,  SDLK_F3,  SDLK_F4,  SDLK_F5,
                                        SDLK_F6,  SDLK_F7,  SDLK_F8,  SDLK_F9,  SDLK_F10,
                                        SDLK_F11, SDLK_F12, SDLK_F13, SDLK_F14, SDLK_F15};
    for (int i = 1; i <= 15; ++i)
        set_numbered(names, function_keys[i - 1], "f", i, "");
    set_name(names, SDLK_NUMLOCK, "numlock");
    set_name(names, SDLK_CAPSLOCK, "caps lock");
    set_name(names, SDLK_SCROLLOCK, "scroll lock");
    set_name(names, SDLK_RSHIFT, "right shift");
    set_name(names, SDLK_LSHIFT, "left shift");
    set_name(names, SDLK_RCTRL, "right ctrl");
    set_name(names, SDLK_LCTRL, "left ctrl");
    set_name(names, SDLK_RALT, "right alt");
    set_name(names, SDLK_LALT, "left alt");
#if !SDL_VERSION_ATLEAST(1, 3, 0)
    // The browser's SDL gives these the codes of other keys (meta is super there).
    set_name(names, SDLK_RMETA, "right meta");
    set_name(names, SDLK_LMETA, "left meta");
    set_name(names, SDLK_COMPOSE, "compose");
    set_name(names, SDLK_BREAK, "break");
    set_name(names, SDLK_EURO, "euro");
#endif
    set_name(names, SDLK_LSUPER, "left super");
    set_name(names, SDLK_RSUPER, "right super");
    set_name(names, SDLK_MODE, "alt gr");
    set_name(names, SDLK_HELP, "help");
    set_name(names, SDLK_PRINT, "print screen");
    set_name(names, SDLK_SYSREQ, "sys req");
    set_name(names, SDLK_MENU, "menu");
    set_name(names, SDLK_POWER, "power");
    set_name(names, SDLK_UNDO, "undo");
    return names;
}

constexpr key_names_type key_names = make_key_names();

// Changes ASCII letters and nothing else, whatever the locale; other bytes come back as they are.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

// Returns a view into the caller's characters, not a copy, so they must outlive it. Text of blanks
// alone becomes empty.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Compares without regard to case, but lowers just `text`, so `name` must be given in lower case.
// One space in `name` matches a run of spaces or tabs: "Page   UP" is "page up".
bool same_name(std::string_view text, std::string_view name)
{
    std::size_t i = 0;
    for (const char c : name) {
        if (i >= text.size())
            return false;
        if (c == ' ') {
            if (!is_blank(text[i]))
                return false;
            while (i < text.size() && is_blank(text[i]))
                ++i;
        } else if (lower(text[i++]) != c) {
            return false;
        }
    }
    // Text left over means a longer word: "f12" against "f1" matches two characters and fails
    // here.
    return i == text.size();
}

namespace {

// Cuts `text` to the length of `name` before comparing, so callers can strip the prefix by that
// same length. In "button  3" the second blank stays behind for trim.
bool starts_with_name(std::string_view text, std::string_view name)
{
    return text.size() >= name.size() && same_name(text.substr(0, name.size()), name);
}

// Full screen counts in both loops, new game on the title alone, and the remaining actions in play
// alone.
bool active(int which, input_context context)
{
    const bool title_action = which == int(action::toggle_fullscreen) ||
                              which == int(action::new_game);
    const bool game_action = which != int(action::new_game);
    return context == input_context::title ? title_action : game_action;
}

// The first action of `table` active in `context` with an input for this key that `fits`.
template <typename Fits>
int find_key_with(const bindings_type &table, input_context context, SDLKey key, Fits fits)
{
    for (int a = 0; a < action_count; ++a) {
        if (!active(a, context))
            continue;
        const binding_type &b = table[a];
        for (int i = 0; i < b.count; ++i)
            if (b.inputs[i].kind == input_kind::key && b.inputs[i].key == key && fits(b.inputs[i]))
                return a;
    }
    return -1;
}

// The action of `table` that this key press or release means in `context`, or -1. A
// binding that names a modifier held now comes before the bare key (as Alt+Return, full
// screen, before Return, fire); a release is the key's whatever the modifiers.
int find_key(const bindings_type &table, input_context context, SDLKey key, int mod, bool press)
{
    if (press) {
        // KMOD_ALT and KMOD_CTRL cover the left and right keys together, so a shared bit is enough
        // and either side will do.
        const int held = find_key_with(table, context, key, [mod](const input_type &in) {
            return in.mod != 0 && (mod & in.mod) != 0;
        });
        if (held >= 0)
            return held;
    }
    const int bare = find_key_with(table, context, key,
                                   [](const input_type &in) { return in.mod == 0; });
    // A press stops here: a key bound just with Alt must do nothing when Alt is up.
    if (bare >= 0 || press)
        return bare;
    // The modifier may have been let go before the key, so a release also matches a binding that
    // asks for one.
    return find_key_with(table, context, key, [](const input_type &) { return true; });
}

// Looks at all actions, active or not: a button named for an action of the other loop still does
// not count as one of the other buttons.
bool button_named(const bindings_type &table, int button)
{
    for (const binding_type &b : table)
        for (int i = 0; i < b.count; ++i)
            if (b.inputs[i].kind == input_kind::button && b.inputs[i].button == button)
                return true;
    return false;
}

// With the default table, button 1 is named and finds its own action, while button 5 is named
// nowhere and falls to the action holding the other buttons.
int find_button(const bindings_type &table, input_context context, int button)
{
    const bool named = button_named(table, button);
    for (int a = 0; a < action_count; ++a) {
        if (!active(a, context))
            continue;
        const binding_type &b = table[a];
        for (int i = 0; i < b.count; ++i) {
            const input_type &in = b.inputs[i];
            if ((in.kind == input_kind::button && in.button == button) ||
                (in.kind == input_kind::other_buttons && !named))
                return a;
        }
    }
    return -1;
}

void make_key_event(SDL_Event &event, SDLKey sym, bool press)
{
    SDL_Event key{};
    key.type = press ? SDL_KEYDOWN : SDL_KEYUP;
    key.key.type = key.type;
    key.key.state = press ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.sym = sym;
    key.key.keysym.mod = KMOD_NONE;
    event = key;
}

// The event stays as it is when the player's bindings give it the meaning the defaults
// do; it goes when they give it none; otherwise it becomes the chosen action's own.
bool settle(SDL_Event &event, int chosen, int meant, bool press)
{
    if (chosen == meant)
        return true;
    if (chosen < 0)
        return false;
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        make_key_event(event, own_key[chosen], press);
    } else if (own_button[chosen] >= 0) {
        event.jbutton.button = Uint8(own_button[chosen]);
    } else {
        make_key_event(event, own_key[chosen], press);
    }
    return true;
}

// A key or joystick button held down, and what its press became: its release becomes the
// same, though the bindings would read the release otherwise (a release is a key's
// whatever the modifiers) or the loop asking has changed since (the press in the game, the
// release on the title).
struct held_press {
    bool is_key;       // a key (code: its symbol) or a button (code: its index)
    int code;
    bool passed;       // false: the press was held back, and so is its release
    SDL_Event became;  // the press as the loop was given it
};
constexpr int max_held_presses = 32;  // more held at once: the newest is not remembered
std::array<held_press, max_held_presses> held_presses;
int held_count = 0;  // 0..max_held_presses

int find_held(bool is_key, int code)
{
    for (int i = 0; i < held_count; ++i)
        if (held_presses[i].is_key == is_key && held_presses[i].code == code)
            return i;
    return -1;
}

void forget_held(int i)
{
    held_presses[i] = held_presses[held_count - 1];
    --held_count;
}

void remember_press(bool is_key, int code, bool passed, const SDL_Event &became)
{
    int i = find_held(is_key, code);
    if (i < 0) {
        if (held_count == max_held_presses)
            return;
        i = held_count++;
    }
    held_presses[i] = {is_key, code, passed, became};
}

// The release, made the release of what its press became.
void release_as_pressed(SDL_Event &event, const SDL_Event &became)
{
    if (became.type == SDL_JOYBUTTONDOWN) {
        event.jbutton.button = became.jbutton.button;  // a button's release: a button's
        return;
    }
    // A key: the release as SDL gave it when its press went on as it was.
    if (event.type != SDL_KEYUP || event.key.keysym.sym != became.key.keysym.sym)
        make_key_event(event, became.key.keysym.sym, false);
}

// A key's or button's press or release as the loop asking knows it: false when it is held
// back.
bool translate_press(SDL_Event &event, input_context context)
{
    const bool is_key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    const bool press = event.type == SDL_KEYDOWN || event.type == SDL_JOYBUTTONDOWN;
    const int code = is_key ? int(event.key.keysym.sym) : int(event.jbutton.button);
    const int held = find_held(is_key, code);
    if (!press && held >= 0) {
        const held_press pressed = held_presses[held];
        forget_held(held);
        if (pressed.passed)
            release_as_pressed(event, pressed.became);
        return pressed.passed;
    }
    bool passed;
    if (is_key) {
        const SDL_keysym &k = event.key.keysym;
        passed = settle(event, find_key(bindings, context, k.sym, k.mod, press),
                        find_key(default_bindings, context, k.sym, k.mod, press), press);
    } else {
        const int button = event.jbutton.button;
        passed = settle(event, find_button(bindings, context, button),
                        find_button(default_bindings, context, button), press);
    }
    if (press)
        remember_press(is_key, code, passed, event);
    return passed;
}

// The hat's ways held now, and what the press of each became: its release becomes the
// same, whatever the loop asking or the bindings are by then.
struct way_press {
    bool passed = false;  // the press reached the loop, as `became`
    SDL_Event became{};
};
constexpr std::array<int, 4> ways = {SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_LEFT};
int hat_held = 0;  // SDL_HAT_* bits of the first hat
std::array<way_press, ways.size()> way_presses{};

int way_index(int way)
{
    for (std::size_t i = 0; i < ways.size(); ++i)
        if (ways[i] == way)
            return int(i);
    return -1;
}

// The first action active in `context` with this way of the hat, or -1.
int find_way(input_context context, int way)
{
    for (int a = 0; a < action_count; ++a) {
        if (!active(a, context))
            continue;
        const binding_type &b = bindings[a];
        for (int i = 0; i < b.count; ++i)
            if (b.inputs[i].kind == input_kind::hat && b.inputs[i].button == way)
                return a;
    }
    return -1;
}

}  // namespace

bool translate_hat_way(int way, bool press, input_context context, SDL_Event &out)
{
    const int index = way_index(way);
    if (index < 0)
        return false;
    way_press &held = way_presses[std::size_t(index)];
    if (!press) {
        if (!held.passed)
            return false;
        held.passed = false;
        out = held.became;
        if (out.type == SDL_JOYBUTTONDOWN) {
            out.type = SDL_JOYBUTTONUP;
            out.jbutton.type = SDL_JOYBUTTONUP;
            out.jbutton.state = SDL_RELEASED;
        } else {
            out.type = SDL_KEYUP;
            out.key.type = SDL_KEYUP;
            out.key.state = SDL_RELEASED;
        }
        return true;
    }
    const int chosen = find_way(context, way);
    held.passed = chosen >= 0;
    if (chosen < 0)
        return false;
    // As a button of the action would arrive: its own button where it has one, else its key.
    if (own_button[chosen] >= 0) {
        SDL_Event button{};
        button.type = SDL_JOYBUTTONDOWN;
        button.jbutton.type = SDL_JOYBUTTONDOWN;
        button.jbutton.state = SDL_PRESSED;
        button.jbutton.button = Uint8(own_button[chosen]);
        out = button;
    } else {
        make_key_event(out, own_key[chosen], true);
    }
    held.became = out;
    return true;
}

int translate_hat(const SDL_JoyHatEvent &hat, input_context context,
                  std::array<SDL_Event, 4> &out)
{
    if (hat.hat != 0)
        return 0;
    const int value = hat.value & (SDL_HAT_UP | SDL_HAT_RIGHT | SDL_HAT_DOWN | SDL_HAT_LEFT);
    int count = 0;
    // The ways let go first, so that a hat swung from left to right turns right at once.
    for (const bool press : {false, true})
        for (const int way : ways) {
            const bool was = (hat_held & way) != 0;
            const bool is = (value & way) != 0;
            if (was != is && is == press && translate_hat_way(way, press, context, out[std::size_t(count)]))
                ++count;
        }
    hat_held = value;
    return count;
}

const bindings_type default_bindings = {{
    make_binding({key_input(SDLK_LEFT), hat_input(SDL_HAT_LEFT)}),
    make_binding({key_input(SDLK_RIGHT), hat_input(SDL_HAT_RIGHT)}),
    make_binding({key_input(SDLK_UP), button_input(0)}),
    make_binding({key_input(SDLK_RETURN), key_input(SDLK_SPACE), button_input(1)}),
    make_binding({key_input(SDLK_LSHIFT), key_input(SDLK_RSHIFT), other_buttons_input()}),
    make_binding({key_input(SDLK_TAB), key_input(SDLK_ESCAPE)}),
    make_binding({key_input(SDLK_p), key_input(SDLK_PAUSE)}),
    make_binding({key_input(SDLK_F11), key_input(SDLK_RETURN, KMOD_ALT),
                  key_input(SDLK_KP_ENTER, KMOD_ALT)}),
    make_binding({key_input(SDLK_n)}),
}};

bindings_type bindings = default_bindings;
int turn_axis = default_turn_axis;

void reset_controls()
{
    bindings = default_bindings;
    turn_axis = default_turn_axis;
    held_count = 0;
    hat_held = 0;
    way_presses = {};
}

// Returns null for a code outside the table or a key without a name. The range is tested first
// because the code is then used as an index. The text lives in the constant table, so the caller
// need not copy or free it.
const char *key_name(SDLKey key)
{
    if (key <= SDLK_UNKNOWN || key >= named_keys || key_names[key][0] == '\0')
        return nullptr;
    return key_names[key].data();
}

SDLKey key_by_name(std::string_view name)
{
    name = trim(name);
    // The table calls this key ",", which parse_binding would take as the end of an item, so a
    // word stands for it.
    if (same_name(name, "comma"))
        return SDLK_COMMA;
    // Starts at 1 because 0 is SDLK_UNKNOWN, the answer for "not found".
    for (int key = 1; key < named_keys; ++key)
        if (key_names[key][0] != '\0' && same_name(name, key_names[key].data()))
            return SDLKey(key);
    return SDLK_UNKNOWN;
}

namespace {

// The names players write for keys, beside SDL's own: each with the one or two keys it
// stands for (SDLK_UNKNOWN: one). Written as normal_name() leaves a name: lower case,
// single spaces, "_" and a "-" between letters as spaces.
struct alias_type {
    const char *name;
    SDLKey first;
    SDLKey second;
};
constexpr alias_type key_aliases[] = {
    {"enter", SDLK_RETURN, SDLK_KP_ENTER},  // what players call Return, and the keypad's
    {"return key", SDLK_RETURN, SDLK_UNKNOWN},
    {"shift", SDLK_LSHIFT, SDLK_RSHIFT},
    {"lshift", SDLK_LSHIFT, SDLK_UNKNOWN},
    {"rshift", SDLK_RSHIFT, SDLK_UNKNOWN},
    {"shift left", SDLK_LSHIFT, SDLK_UNKNOWN},
    {"shift right", SDLK_RSHIFT, SDLK_UNKNOWN},
    {"ctrl", SDLK_LCTRL, SDLK_RCTRL},
    {"control", SDLK_LCTRL, SDLK_RCTRL},
    {"lctrl", SDLK_LCTRL, SDLK_UNKNOWN},
    {"rctrl", SDLK_RCTRL, SDLK_UNKNOWN},
    {"left control", SDLK_LCTRL, SDLK_UNKNOWN},
    {"right control", SDLK_RCTRL, SDLK_UNKNOWN},
    {"ctrl left", SDLK_LCTRL, SDLK_UNKNOWN},
    {"ctrl right", SDLK_RCTRL, SDLK_UNKNOWN},
    {"alt", SDLK_LALT, SDLK_RALT},
    {"lalt", SDLK_LALT, SDLK_UNKNOWN},
    {"ralt", SDLK_RALT, SDLK_UNKNOWN},
    {"alt left", SDLK_LALT, SDLK_UNKNOWN},
    {"alt right", SDLK_RALT, SDLK_UNKNOWN},
    {"altgr", SDLK_MODE, SDLK_UNKNOWN},
    {"meta", SDLK_LMETA, SDLK_RMETA},
    {"super", SDLK_LSUPER, SDLK_RSUPER},
    {"windows", SDLK_LSUPER, SDLK_RSUPER},
    {"win", SDLK_LSUPER, SDLK_RSUPER},
    {"esc", SDLK_ESCAPE, SDLK_UNKNOWN},
    {"spacebar", SDLK_SPACE, SDLK_UNKNOWN},
    {"space bar", SDLK_SPACE, SDLK_UNKNOWN},
    {"del", SDLK_DELETE, SDLK_UNKNOWN},
    {"ins", SDLK_INSERT, SDLK_UNKNOWN},
    {"bksp", SDLK_BACKSPACE, SDLK_UNKNOWN},
    {"back space", SDLK_BACKSPACE, SDLK_UNKNOWN},
    {"pgup", SDLK_PAGEUP, SDLK_UNKNOWN},
    {"pg up", SDLK_PAGEUP, SDLK_UNKNOWN},
    {"prior", SDLK_PAGEUP, SDLK_UNKNOWN},
    {"pgdn", SDLK_PAGEDOWN, SDLK_UNKNOWN},
    {"pgdown", SDLK_PAGEDOWN, SDLK_UNKNOWN},
    {"pg dn", SDLK_PAGEDOWN, SDLK_UNKNOWN},
    {"pg down", SDLK_PAGEDOWN, SDLK_UNKNOWN},
    {"next", SDLK_PAGEDOWN, SDLK_UNKNOWN},
    {"caps", SDLK_CAPSLOCK, SDLK_UNKNOWN},
    {"num lock", SDLK_NUMLOCK, SDLK_UNKNOWN},
    {"scrlk", SDLK_SCROLLOCK, SDLK_UNKNOWN},
    {"print", SDLK_PRINT, SDLK_UNKNOWN},
    {"prtsc", SDLK_PRINT, SDLK_UNKNOWN},
    {"prtscr", SDLK_PRINT, SDLK_UNKNOWN},
    {"arrow left", SDLK_LEFT, SDLK_UNKNOWN},
    {"arrow right", SDLK_RIGHT, SDLK_UNKNOWN},
    {"arrow up", SDLK_UP, SDLK_UNKNOWN},
    {"arrow down", SDLK_DOWN, SDLK_UNKNOWN},
    {"left arrow", SDLK_LEFT, SDLK_UNKNOWN},
    {"right arrow", SDLK_RIGHT, SDLK_UNKNOWN},
    {"up arrow", SDLK_UP, SDLK_UNKNOWN},
    {"down arrow", SDLK_DOWN, SDLK_UNKNOWN},
    // The punctuation keys by the words for them.
    {"period", SDLK_PERIOD, SDLK_UNKNOWN},
    {"dot", SDLK_PERIOD, SDLK_UNKNOWN},
    {"full stop", SDLK_PERIOD, SDLK_UNKNOWN},
    {"slash", SDLK_SLASH, SDLK_UNKNOWN},
    {"backslash", SDLK_BACKSLASH, SDLK_UNKNOWN},
    {"semicolon", SDLK_SEMICOLON, SDLK_UNKNOWN},
    {"colon", SDLK_COLON, SDLK_UNKNOWN},
    {"quote", SDLK_QUOTE, SDLK_UNKNOWN},
    {"apostrophe", SDLK_QUOTE, SDLK_UNKNOWN},
    {"minus", SDLK_MINUS, SDLK_UNKNOWN},
    {"hyphen", SDLK_MINUS, SDLK_UNKNOWN},
    {"plus", SDLK_PLUS, SDLK_UNKNOWN},
    {"left bracket", SDLK_LEFTBRACKET, SDLK_UNKNOWN},
    {"right bracket", SDLK_RIGHTBRACKET, SDLK_UNKNOWN},
    {"backquote", SDLK_BACKQUOTE, SDLK_UNKNOWN},
    {"backtick", SDLK_BACKQUOTE, SDLK_UNKNOWN},
    {"grave", SDLK_BACKQUOTE, SDLK_UNKNOWN},
    {"hash", SDLK_HASH, SDLK_UNKNOWN},
    {"underscore", SDLK_UNDERSCORE, SDLK_UNKNOWN},
};

// The keypad's keys after "keypad", "kp" or "numpad" ("keypad 5", "kp enter", "numpad plus").
struct keypad_key_type {
    const char *name;
    SDLKey key;
};
constexpr keypad_key_type keypad_keys[] = {
    {"0", SDLK_KP0}, {"1", SDLK_KP1}, {"2", SDLK_KP2}, {"3", SDLK_KP3}, {"4", SDLK_KP4},
    {"5", SDLK_KP5}, {"6", SDLK_KP6}, {"7", SDLK_KP7}, {"8", SDLK_KP8}, {"9", SDLK_KP9},
    {"enter", SDLK_KP_ENTER}, {"return", SDLK_KP_ENTER},
    {".", SDLK_KP_PERIOD}, {"period", SDLK_KP_PERIOD}, {"dot", SDLK_KP_PERIOD},
    {"decimal", SDLK_KP_PERIOD}, {"delete", SDLK_KP_PERIOD}, {"del", SDLK_KP_PERIOD},
    {"/", SDLK_KP_DIVIDE}, {"slash", SDLK_KP_DIVIDE}, {"divide", SDLK_KP_DIVIDE},
    {"*", SDLK_KP_MULTIPLY}, {"asterisk", SDLK_KP_MULTIPLY}, {"star", SDLK_KP_MULTIPLY},
    {"multiply", SDLK_KP_MULTIPLY},
    {"-", SDLK_KP_MINUS}, {"minus", SDLK_KP_MINUS}, {"subtract", SDLK_KP_MINUS},
    {"+", SDLK_KP_PLUS}, {"plus", SDLK_KP_PLUS}, {"add", SDLK_KP_PLUS},
    {"=", SDLK_KP_EQUALS}, {"equals", SDLK_KP_EQUALS},
};
constexpr const char *keypad_words[] = {"keypad", "numpad", "kp", "num"};

// The hat's ways, by name, and the other names of the hat.
struct hat_way_type {
    const char *name;
    int way;
};
constexpr hat_way_type hat_ways[] = {
    {"up", SDL_HAT_UP}, {"right", SDL_HAT_RIGHT}, {"down", SDL_HAT_DOWN}, {"left", SDL_HAT_LEFT},
};
constexpr const char *hat_words[] = {"hat ", "dpad ", "d pad "};

// A name as the aliases are written: lower case, "_" and a "-" between two letters or
// digits as a space, blanks run together, none at the ends.
std::string normal_name(std::string_view text)
{
    const auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    std::string out;
    text = trim(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = lower(text[i]);
        if (c == '_' || (c == '-' && i > 0 && i + 1 < text.size() && alnum(text[i - 1]) &&
                         alnum(text[i + 1])))
            c = ' ';
        if (is_blank(c)) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The name without its spaces ("left shift" and "leftshift" are one name).
std::string compact(std::string_view name)
{
    std::string out;
    for (const char c : name)
        if (c != ' ')
            out += c;
    return out;
}

bool same_alias(const std::string &normal, std::string_view alias)
{
    return normal == alias || (normal.find(' ') == std::string::npos && !normal.empty() &&
                               normal == compact(alias));
}

// The keys a name stands for (none when it names no key): SDL's name, else an alias, else
// SDL's name written without its spaces, another way of writing "left shift" or a key of
// the keypad.
int keys_named(std::string_view name, std::array<SDLKey, 2> &keys)
{
    keys = {SDLK_UNKNOWN, SDLK_UNKNOWN};
    const SDLKey sdl = key_by_name(name);
    const std::string normal = normal_name(name);
    if (sdl != SDLK_UNKNOWN && normal != "enter") {
        keys[0] = sdl;
        return 1;
    }
    for (const alias_type &a : key_aliases)
        if (same_alias(normal, a.name)) {
            keys = {a.first, a.second};
            return a.second == SDLK_UNKNOWN ? 1 : 2;
        }
    for (int key = 1; key < named_keys; ++key)
        if (key_names[key][0] != '\0' && same_alias(normal, key_names[key].data())) {
            keys[0] = SDLKey(key);
            return 1;
        }
    for (const std::string_view word : keypad_words) {
        if (normal.compare(0, word.size(), word) != 0)
            continue;
        std::string_view rest = std::string_view(normal).substr(word.size());
        if (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);  // "keypad 5" or "keypad5"
        for (const keypad_key_type &k : keypad_keys)
            if (!rest.empty() && rest == k.name) {
                keys[0] = k.key;
                return 1;
            }
    }
    return 0;
}

// The hat's way a name stands for, or 0.
int hat_way_named(std::string_view name)
{
    const std::string normal = normal_name(name);
    for (const char *word : hat_words)
        for (const hat_way_type &h : hat_ways)
            if (normal == std::string(word) + h.name)
                return h.way;
    return 0;
}

// The edit distance of a and b, a swap of two neighbours counting as one edit (so "spcae"
// is one from "space"); at most `limit` + 1, beyond which the words are too far apart to
// matter.
int distance(std::string_view a, std::string_view b, int limit)
{
    if (std::abs(int(a.size()) - int(b.size())) > limit)
        return limit + 1;
    constexpr std::size_t longest = 40;
    if (a.size() > longest || b.size() > longest)
        return limit + 1;
    std::array<std::array<int, longest + 1>, longest + 1> d{};
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = int(i);
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[i - 2][j - 2] + 1);
            d[i][j] = best;
        }
    return std::min(d[a.size()][b.size()], limit + 1);
}

// The name nearest to what was written, among the keys', the aliases' and the hat's: a
// word of five letters or more may be two edits off, a shorter one only one; "" when none
// is that near.
std::string nearest_name(std::string_view written)
{
    const std::string normal = normal_name(written);
    const int limit = normal.size() >= 5 ? 2 : 1;
    std::string best;
    int best_distance = limit + 1;
    const auto consider = [&](std::string_view name) {
        if (name.size() <= 1)
            return;  // a one-character key is no guess for a mistyped word
        const int d = distance(normal, name, limit);
        if (d < best_distance) {
            best_distance = d;
            best = std::string(name);
        }
    };
    for (int key = 1; key < named_keys; ++key)
        if (key_names[key][0] != '\0' && key != SDLK_KP_ENTER)
            consider(key_names[key].data());
    consider("comma");
    consider("keypad enter");
    for (const alias_type &a : key_aliases)
        consider(a.name);
    for (const hat_way_type &h : hat_ways)
        consider(std::string("hat ") + h.name);
    consider("other buttons");
    return best_distance == 0 ? std::string() : best;
}

// The text quoted in a message: at most 40 characters of it.
int quoted_size(std::string_view text)
{
    return int(text.size() > 40 ? 40 : text.size());
}

// One item of a list: its inputs (up to two), or 0 with what was wrong in `problem`.
int parse_item(std::string_view item, std::array<input_type, 2> &inputs, item_problem &problem)
{
    char text[120];
    if (item.empty()) {
        problem = {"an empty item in the list (the comma key is written comma)", ""};
        return 0;
    }
    if (same_name(item, "other buttons")) {
        inputs[0] = other_buttons_input();
        return 1;
    }
    if (const int way = hat_way_named(item); way != 0) {
        inputs[0] = hat_input(way);
        return 1;
    }
    if (starts_with_name(item, "button ")) {
        const std::string_view digits = trim(item.substr(7));
        int number = digits.empty() || digits.size() > 3 ? -1 : 0;
        for (std::size_t i = 0; i < digits.size() && number >= 0; ++i)
            number = digits[i] >= '0' && digits[i] <= '9' ? number * 10 + (digits[i] - '0') : -1;
        if (number < 0 || number > 255) {
            std::snprintf(text, sizeof text, "\"%.*s\": joystick buttons go from 0 to 255",
                          quoted_size(item), item.data());
            problem = {text, ""};
            return 0;
        }
        inputs[0] = button_input(number);
        return 1;
    }
    std::string_view name = item;
    int mod = 0;
    if (starts_with_name(name, "alt+") && name.size() > 4) {
        mod = KMOD_ALT;
        name.remove_prefix(4);
    } else if (starts_with_name(name, "ctrl+") && name.size() > 5) {
        mod = KMOD_CTRL;
        name.remove_prefix(5);
    }
    std::array<SDLKey, 2> keys;
    const int count = keys_named(name, keys);
    if (count == 0) {
        std::snprintf(text, sizeof text, "no key is called \"%.*s\"", quoted_size(name),
                      name.data());
        const std::string nearest = nearest_name(name);
        problem = {text, nearest.empty() ? nearest : (mod == KMOD_ALT    ? "alt+"
                                                      : mod == KMOD_CTRL ? "ctrl+"
                                                                         : "") + nearest};
        return 0;
    }
    for (int i = 0; i < count; ++i)
        inputs[i] = key_input(keys[i], mod);
    return count;
}

}  // namespace

std::string input_words(const input_type &input)
{
    switch (input.kind) {
    case input_kind::button:
        return "button " + std::to_string(input.button);
    case input_kind::other_buttons:
        return "other buttons";
    case input_kind::hat:
        for (const hat_way_type &h : hat_ways)
            if (h.way == input.button)
                return std::string("hat ") + h.name;
        return "hat";
    case input_kind::key:
        break;
    }
    const char *name = input.key == SDLK_COMMA      ? "comma"
                       : input.key == SDLK_KP_ENTER ? "keypad enter"
                                                    : key_name(input.key);
    std::string text = input.mod == KMOD_ALT ? "alt+" : input.mod == KMOD_CTRL ? "ctrl+" : "";
    return text + (name != nullptr ? name : "?");
}

bool parse_binding(std::string_view text, binding_type &out, std::vector<item_problem> &bad,
                   char *error, std::size_t error_size)
{
    out = binding_type{};
    bad.clear();
    text = trim(text);
    if (text.empty()) {
        std::snprintf(error, error_size, "no keys given (write none for no keys at all)");
        return false;
    }
    if (same_name(text, "none"))
        return true;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = trim(text.substr(0, comma));
        std::array<input_type, 2> inputs{};
        item_problem problem;
        const int count = parse_item(item, inputs, problem);
        if (count == 0)
            bad.push_back(problem);
        for (int k = 0; k < count; ++k) {
            bool again = false;  // the same input twice in one list counts once
            for (int i = 0; i < out.count; ++i)
                again = again || inputs_clash(out.inputs[i], inputs[k]);
            if (again)
                continue;
            if (out.count == max_inputs) {
                std::snprintf(error, error_size, "more than %d keys and buttons", max_inputs);
                return false;
            }
            out.inputs[out.count++] = inputs[k];
        }
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

bool inputs_clash(const input_type &a, const input_type &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case input_kind::key:
        return a.key == b.key && a.mod == b.mod;
    case input_kind::button:
        return a.button == b.button;
    case input_kind::other_buttons:
        return true;
    case input_kind::hat:
        return a.button == b.button;
    }
    return false;
}

// Returns the key that stands in the way, or SDLK_UNKNOWN when the input may be bound to this
// action.
SDLKey clash_with_title(action which, const input_type &input)
{
    if (input.kind != input_kind::key)
        return SDLK_UNKNOWN;
    // Tab is refused with or without a modifier.
    if (input.key == SDLK_TAB && which != action::back_to_title)
        return SDLK_TAB;
    // These keys are barred bare, and just for actions active on the title. Fire may have Return
    // since it is not active there, and full screen may have Alt+Return since it carries a
    // modifier.
    if (active(int(which), input_context::title) && input.mod == 0 &&
        (input.key == SDLK_BACKSPACE || input.key == SDLK_RETURN || input.key == SDLK_KP_ENTER ||
         input.key == SDLK_SPACE))
        return input.key;
    return SDLK_UNKNOWN;
}

bool key_reaches_as_itself(SDLKey key, input_context context)
{
    return find_key(bindings, context, key, 0, true) < 0 &&
           find_key(default_bindings, context, key, 0, true) < 0;
}

bool translate_event(SDL_Event &event, input_context context)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        return translate_press(event, context);
    case SDL_JOYAXISMOTION:
        // Only play turns, by one axis; it arrives as the default one.
        if (context != input_context::game || turn_axis == default_turn_axis)
            return true;
        if (event.jaxis.axis == turn_axis) {
            event.jaxis.axis = default_turn_axis;
            return true;
        }
        return event.jaxis.axis != default_turn_axis;
    default:
        return true;
    }
}

}  // namespace play
