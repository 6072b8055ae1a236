// play/controls: the player's controls. Owns the actions of the game and the title screen,
// the keys and joystick buttons each has by default (exactly those the two loops know), the
// names of SDL's keys, and the bindings in force (shardfield/settings sets them at start-up,
// before the first frame). translate_event makes a live event what the loop asking knows:
// a key or button bound to an action arrives as that action's own default key or button,
// and a default key of an action the player took it from is held back; a release becomes
// what its press became (it owns the presses held down for that). With the default
// bindings every event passes untouched. Reads no file and draws nothing.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace play {

enum class action {
    rotate_left,
    rotate_right,
    thrust,
    fire,
    back_into_play,
    back_to_title,
    pause,
    toggle_fullscreen,
    new_game,
};
constexpr int action_count = 9;

// The name of each action in the settings file, in the order above.
constexpr std::array<const char *, action_count> action_names = {
    "rotate_left", "rotate_right",  "thrust",            "fire",    "back_into_play",
    "back_to_title", "pause",       "toggle_fullscreen", "new_game",
};

// Which loop is asking for events: their keys differ (the title knows only full screen and
// the new game of the actions; its other keys are its own and stay as they are).
enum class input_context { title, game };

// One key, modifier and key, joystick button, every button no action names, or one way of
// the joystick's hat (its d-pad).
enum class input_kind { key, button, other_buttons, hat };
struct input_type {
    input_kind kind = input_kind::key;
    SDLKey key = SDLK_UNKNOWN;  // key: the key symbol
    int mod = 0;                // key: 0, KMOD_ALT or KMOD_CTRL (either side held)
    int button = 0;             // button: the joystick's button index, 0..255; hat: its way,
                                // SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN or SDL_HAT_LEFT
};

constexpr int max_inputs = 8;  // keys and buttons of one action
struct binding_type {
    std::array<input_type, max_inputs> inputs{};
    int count = 0;
};
using bindings_type = std::array<binding_type, action_count>;

constexpr int no_axis = -1;
constexpr int max_axis = 255;
constexpr int default_turn_axis = 0;  // the stick's axis 0: its negative side turns left

// The bindings in force, and the defaults they start as (the keys the loops know).
extern bindings_type bindings;
extern int turn_axis;  // the joystick axis that turns the ship, or no_axis
extern const bindings_type default_bindings;

// Puts the defaults back in force, and forgets the presses and the hat's ways held.
void reset_controls();

// SDL 1.2's name of a key ("left shift", "a", "[0]"), or null for a key without one.
const char *key_name(SDLKey key);
// The key of that name, case and runs of spaces aside; SDLK_UNKNOWN when none is called so.
// The comma key, which a list cannot hold, is also called "comma".
SDLKey key_by_name(std::string_view name);

// An input as the settings file writes it: "left", "alt+return", "keypad enter" (the
// keypad's Enter, which SDL calls "enter"), "comma", "button 3", "other buttons", "hat left".
std::string input_words(const input_type &input);

// What was wrong with one item of a binding's list, and the name it was perhaps meant to be
// ("space" for "spcae"; empty when none is near).
struct item_problem {
    std::string what;
    std::string nearest;
};

// Reads one binding's value: keys and buttons separated by commas ("left, a, button 3",
// "alt+return", "other buttons", "hat left", or "none"). Besides SDL's names it takes the
// names players write: "enter" is Return and the keypad's Enter both, "shift" either shift
// key, "esc", "pgup", "spacebar", "left_shift", "arrow right", "del", "keypad 5" and more.
// An item that names nothing is left out and said in `bad`; the rest of the list counts.
// On a mistake of the whole value (nothing given, too many keys), says what in `error` (at
// most error_size bytes) and returns false.
bool parse_binding(std::string_view text, binding_type &out, std::vector<item_problem> &bad,
                   char *error, std::size_t error_size);

// The text without the blanks (spaces and tabs) at its ends.
std::string_view trim(std::string_view text);
// Whether text is name but for the case of letters and the length of runs of blanks; name
// is written in lower case with single spaces.
bool same_name(std::string_view text, std::string_view name);

// Whether an input of one action would take an input of another from it.
bool inputs_clash(const input_type &a, const input_type &b);
// A key the title screen keeps for itself that this action would take from it (Tab, which
// quits there; Backspace, Return, keypad Enter and Space, which play, for the title's own
// actions), or SDLK_UNKNOWN.
SDLKey clash_with_title(action which, const input_type &input);

// Whether a press of the key alone reaches the loop asking as itself: no action there has
// it, nor is it a default the player took away (F1, which opens the controls card).
bool key_reaches_as_itself(SDLKey key, input_context context);

// A live event as the loop asking knows it (see above). False when it is held back, as is
// the release of a press that was.
bool translate_event(SDL_Event &event, input_context context);

// A way of the joystick's hat (its d-pad) taken or let go: the press or release of the
// action bound to it in `context`, as a button of that action arrives (its own button, or
// its own key), in `out`; false when nothing is to reach the loop. A release becomes what
// its press became, or nothing when the press came to nothing. The loops never see the hat
// itself.
bool translate_hat_way(int way, bool press, input_context context, SDL_Event &out);
// A move of the first hat: each way it let go of, then each it took, as above, into `out`;
// returns how many events that makes (at most 4). The other hats are not read.
int translate_hat(const SDL_JoyHatEvent &hat, input_context context,
                  std::array<SDL_Event, 4> &out);

}  // namespace play
