#include "play/controls.h"

#include <cstdio>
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

constexpr input_type other_buttons_input()
{
    return {input_kind::other_buttons, SDLK_UNKNOWN, 0, 0};
}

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
constexpr std::array<int, action_count> own_button = {-1, -1, 0, 1, 2, -1, -1, -1, -1};

constexpr std::size_t name_size = 16;
#if SDL_VERSION_ATLEAST(1, 3, 0)
// The browser's SDL 1.2 has SDL 1.3's key codes underneath, spread far apart; the page
// reads no settings file, so it knows no names.
constexpr int named_keys = 1;
#else
constexpr int named_keys = SDLK_LAST;
#endif
using key_names_type = std::array<std::array<char, name_size>, named_keys>;

constexpr void set_name(key_names_type &names, int key, const char *name)
{
    for (std::size_t i = 0; name[i] != '\0' && i + 1 < name_size; ++i)
        names[key][i] = name[i];
}

// A name made of a prefix, a number and a suffix ("world 12", "f7", "[3]").
[[maybe_unused]] constexpr void set_numbered(key_names_type &names, int key, const char *prefix, int number,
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

// SDL 1.2's names of its keys, as SDL_GetKeyName gives them.
constexpr key_names_type make_key_names()
{
    key_names_type names{};
#if !SDL_VERSION_ATLEAST(1, 3, 0)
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
    for (int i = 0; i <= 95; ++i)
        set_numbered(names, SDLK_WORLD_0 + i, "world ", i, "");
    for (int i = 0; i <= 9; ++i)
        set_numbered(names, SDLK_KP0 + i, "[", i, "]");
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
    for (int i = 1; i <= 15; ++i)
        set_numbered(names, SDLK_F1 + i - 1, "f", i, "");
    set_name(names, SDLK_NUMLOCK, "numlock");
    set_name(names, SDLK_CAPSLOCK, "caps lock");
    set_name(names, SDLK_SCROLLOCK, "scroll lock");
    set_name(names, SDLK_RSHIFT, "right shift");
    set_name(names, SDLK_LSHIFT, "left shift");
    set_name(names, SDLK_RCTRL, "right ctrl");
    set_name(names, SDLK_LCTRL, "left ctrl");
    set_name(names, SDLK_RALT, "right alt");
    set_name(names, SDLK_LALT, "left alt");
    set_name(names, SDLK_RMETA, "right meta");
    set_name(names, SDLK_LMETA, "left meta");
    set_name(names, SDLK_LSUPER, "left super");
    set_name(names, SDLK_RSUPER, "right super");
    set_name(names, SDLK_MODE, "alt gr");
    set_name(names, SDLK_COMPOSE, "compose");
    set_name(names, SDLK_HELP, "help");
    set_name(names, SDLK_PRINT, "print screen");
    set_name(names, SDLK_SYSREQ, "sys req");
    set_name(names, SDLK_BREAK, "break");
    set_name(names, SDLK_MENU, "menu");
    set_name(names, SDLK_POWER, "power");
    set_name(names, SDLK_EURO, "euro");
    set_name(names, SDLK_UNDO, "undo");
#endif
    return names;
}

constexpr key_names_type key_names = make_key_names();

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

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
    return i == text.size();
}

namespace {

bool starts_with_name(std::string_view text, std::string_view name)
{
    return text.size() >= name.size() && same_name(text.substr(0, name.size()), name);
}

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
        const int held = find_key_with(table, context, key, [mod](const input_type &in) {
            return in.mod != 0 && (mod & in.mod) != 0;
        });
        if (held >= 0)
            return held;
    }
    const int bare = find_key_with(table, context, key,
                                   [](const input_type &in) { return in.mod == 0; });
    if (bare >= 0 || press)
        return bare;
    return find_key_with(table, context, key, [](const input_type &) { return true; });
}

bool button_named(const bindings_type &table, int button)
{
    for (const binding_type &b : table)
        for (int i = 0; i < b.count; ++i)
            if (b.inputs[i].kind == input_kind::button && b.inputs[i].button == button)
                return true;
    return false;
}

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

}  // namespace

const bindings_type default_bindings = {{
    make_binding({key_input(SDLK_LEFT)}),
    make_binding({key_input(SDLK_RIGHT)}),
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
}

const char *key_name(SDLKey key)
{
    if (key <= SDLK_UNKNOWN || key >= named_keys || key_names[key][0] == '\0')
        return nullptr;
    return key_names[key].data();
}

SDLKey key_by_name(std::string_view name)
{
    name = trim(name);
    if (same_name(name, "comma"))
        return SDLK_COMMA;
    for (int key = 1; key < named_keys; ++key)
        if (key_names[key][0] != '\0' && same_name(name, key_names[key].data()))
            return SDLKey(key);
    return SDLK_UNKNOWN;
}

bool parse_binding(std::string_view text, binding_type &out, char *error, std::size_t error_size)
{
    out = binding_type{};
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
        input_type input{};
        if (item.empty()) {
            std::snprintf(error, error_size, "an empty item in the list (the comma key is "
                                             "written comma)");
            return false;
        }
        if (same_name(item, "other buttons")) {
            input = other_buttons_input();
        } else if (starts_with_name(item, "button ")) {
            const std::string_view digits = trim(item.substr(7));
            int number = digits.empty() || digits.size() > 3 ? -1 : 0;
            for (std::size_t i = 0; i < digits.size() && number >= 0; ++i)
                number = digits[i] >= '0' && digits[i] <= '9' ? number * 10 + (digits[i] - '0')
                                                              : -1;
            if (number < 0 || number > 255) {
                std::snprintf(error, error_size, "\"%.*s\": joystick buttons go from 0 to 255",
                              int(item.size() > 40 ? 40 : item.size()), item.data());
                return false;
            }
            input = button_input(number);
        } else {
            std::string_view name = item;
            int mod = 0;
            if (starts_with_name(name, "alt+") && name.size() > 4) {
                mod = KMOD_ALT;
                name.remove_prefix(4);
            } else if (starts_with_name(name, "ctrl+") && name.size() > 5) {
                mod = KMOD_CTRL;
                name.remove_prefix(5);
            }
            const SDLKey key = key_by_name(name);
            if (key == SDLK_UNKNOWN) {
                std::snprintf(error, error_size, "no key is called \"%.*s\"",
                              int(name.size() > 40 ? 40 : name.size()), name.data());
                return false;
            }
            input = key_input(key, mod);
        }
        bool again = false;  // the same input twice in one list counts once
        for (int i = 0; i < out.count; ++i)
            again = again || inputs_clash(out.inputs[i], input);
        if (!again) {
            if (out.count == max_inputs) {
                std::snprintf(error, error_size, "more than %d keys and buttons", max_inputs);
                return false;
            }
            out.inputs[out.count++] = input;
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
    }
    return false;
}

SDLKey clash_with_title(action which, const input_type &input)
{
    if (input.kind != input_kind::key)
        return SDLK_UNKNOWN;
    if (input.key == SDLK_TAB && which != action::back_to_title)
        return SDLK_TAB;
    if (active(int(which), input_context::title) && input.mod == 0 &&
        (input.key == SDLK_BACKSPACE || input.key == SDLK_RETURN || input.key == SDLK_KP_ENTER ||
         input.key == SDLK_SPACE))
        return input.key;
    return SDLK_UNKNOWN;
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
