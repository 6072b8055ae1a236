// platform/platform: what differs between the desktop and the browser, kept to the
// start-up, presentation and saving edges. platform_desktop.cpp and platform_x11.cpp are
// built for the desktop (where each of these is the plain SDL call or nothing, but for the
// window sizing that needs Xlib), platform_web.cpp for the browser build; the game, the
// title and the renderer are the same files in both.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace shardfield {

// The 16-bit surface the game draws into, given the page's display SDL_SetVideoMode
// opened (the desktop's picture is platform/display's; there this gives the display
// itself). The browser's display is 32-bit whatever is asked, so there the game gets a
// 480x272 5-6-5 surface of its own, and each flip widens it into the page's canvas.
SDL_Surface *drawing_surface(SDL_Surface *display);

// The picture converted to the drawing surface's pixel format (SDL_DisplayFormat), or null.
SDL_Surface *display_format(SDL_Surface *picture);

// A picture of the data folder, as IMG_Load reads it, from file, opened from path (only a
// plain file: a FIFO there would hold the start up for ever); it takes file over. Null,
// with SDL's error set, when it cannot be read. The page's SDL reads its pictures, decoded
// beforehand by the browser, by their names: there file only shows that it is there.
SDL_Surface *load_picture(FILE *file, const char *path);

// Whether the display is a window of the game's own (platform/display): switched between
// window and full screen at a key, resized by the player, the picture enlarged into it by
// the game. The page's is not: the browser sizes and scales its canvas, and lets only a
// click or a key press the page itself handles switch to full screen.
bool display_switches();

// Before the window goes full screen: notes where it stands on an X server (its window
// manager's frame, or itself), so that settle_display puts it back there afterwards.
// Nothing elsewhere and in the browser.
void remember_window_place();

// After the display was opened or switched: where no window manager runs on an X server,
// gives the window the whole screen for full screen, or its own size back for a window,
// since nobody else would; under a window manager, a window back from full screen goes
// back where remember_window_place found it. True when it moved the window; false
// elsewhere and in the browser.
bool settle_display(int want_fullscreen);

// The most pixels a window icon may have for the window system to take it, once the
// display is open; 0 where there is no such limit (or none known). An X server takes a
// request of a limited length, and SDL 2 hands the icon over in one.
long largest_window_icon();

// Claims the saved game for this copy of the game, once, before the state file is read:
// true when no other copy (another process on the same HOME, another tab of the page) holds
// it. The desktop holds a lock on the saved game's lock file (platform/file_lock) for it. A copy that is refused plays without saving its game; only a higher high score it
// reaches is merged into the file.
bool claim_saved_game(const char *lock_path);

// Called once the state file has been read. From then on, should the connection to the
// window system be lost under the game (the X server ends with the desktop session, or
// xkill), save is called (the saved game's, with plain POSIX calls only) before the
// program ends. Nothing in the browser.
void save_on_lost_display(void (*save)());

// The words of the C library's generator, the state rand() draws from, beginning at its
// rear tap: the same words for the same seed and draws on the desktop (glibc's own
// generator) and in the browser (glibc's sequence, platform/glibc_random).
constexpr int generator_words = 31;
void generator_state(uint32_t (&words)[generator_words]);
// The generator rand() draws from, set aside whole while a replay watched in the middle of
// a run draws from one of its own (seeded with srand as ever), then taken back exactly as
// it was: the run's next draws are the ones it would have had. One at a time.
void set_generator_aside();
void take_generator_back();

// A key symbol as the desktop's SDL 1.2 numbers it, and back: replays hold these numbers.
// The browser's SDL numbers the keys that stand for no character its own way; a key it has
// no SDL 1.2 symbol for becomes SDLK_UNKNOWN (0).
uint16_t portable_key(SDLKey key);
SDLKey native_key(uint16_t key);

// The way of a joystick's hat (SDL_HAT_UP ...) a button stands for, or 0. The browser
// gives a standard gamepad's d-pad as its buttons 12 to 15 (up, down, left, right); the
// desktop's joysticks give a hat of their own, and no button is one.
int dpad_way(const SDL_JoyButtonEvent &button);

// Whether a gamepad is shown only once it is used: the browser shows a page a gamepad
// after one of its buttons has been pressed there (web/gamepad.js opens it then), so none
// at the start is no news worth a warning. The desktop's joysticks are there at the start.
bool gamepads_shown_late();

// Whether the game reads a settings file of the player's: the page has none (and no manual
// page), so its texts do not send the player to one.
bool has_settings_file();

// Where the controls card is shown by the platform rather than drawn by the game: the
// page's own, as HTML (play/controls_card's hook). Null on the desktop.
bool (*controls_card_shower())(bool open, const char *text);

// The state file has just been written; the browser copies it to its lasting storage.
void persist_state();

// The score table and its kept replays (scores/table_file), where the browser keeps them
// in its own storage, which its other tabs share; on the desktop the files are where
// they last, and each of these does nothing. Around each change of the table: the other
// tabs kept out until it is over, the table they kept copied into the game's file system
// before it is read, and the table copied out once written. A kept replay written, or
// removed; and copied in from the storage before it is watched.
void begin_scores_change();
void end_scores_change();
void persist_kept_replay(const std::string &name);
void forget_kept_replay(const std::string &name);
void fetch_kept_replay(const std::string &name);

// The player's login name, or "" where there is none (the browser).
std::string login_name();

// What a kept replay's name gets after its moment, so that no two copies of the game give
// the same name: nothing on the desktop, where the name is taken by making the file; in
// the browser, whose tabs each have a file system of their own, "-" and a few letters and
// digits of the tab's own.
std::string replay_name_tag();
// A game has just ended with its last ship lost (score and level as it ended): the page
// offers to send the run to the score server that serves it (web/score.js). Nothing on the
// desktop.
void note_game_over(int32_t score, int32_t level);

// Ends the program with this status, as returning it from main does. The browser's runtime
// never hears of a main that returns after having slept (ASYNCIFY), so main ends here.
[[noreturn]] void end_program(int status);

}  // namespace shardfield
