// play/controls_card: the card of the controls, every action with the keys and buttons
// bound to it now (the settings' bindings), in play and on the title screen. F1 opens it
// in either loop, Escape too on the title, unless an action has that key; the next key,
// button or click closes it and does nothing else. Owns whether it is open and its lines;
// draws it with the game's font over the picture the loop holds still under it, which the
// loop puts back once the frame is shown (so that the picture the game holds, and a
// replay checks, stays its own). Where the page shows the card itself (as HTML), a hook
// tells it instead. The same lines make the controls block of --help.
#pragma once

#include "play/controls.h"

#include <SDL.h>

#include <cstdint>
#include <string>

namespace play {

constexpr SDLKey card_key = SDLK_F1;  // in both loops; Escape too on the title

extern int32_t card_open;  // 1 while the card is shown

// Whether a key press opens the card in this loop: F1, or Escape on the title.
bool opens_card(SDLKey key, input_context context);
// Opens the card with the bindings as they are now; the loop holds its picture and draws
// the card at its next frame (draw_card), unless the page shows it.
void open_card();
void close_card();
// True when the page shows the card itself; the loop then draws nothing of it.
bool card_shown_elsewhere();
// The card over what the screen holds: the picture dimmed, the lines in the game's font.
void draw_card();

// The card as text, a line for each action ("  fire: return, space, button 1"), its keys
// named as the settings file names them, under a heading for play and one for the title;
// the first says that the keys are the settings' where there is a settings file.
std::string controls_text(bool from_settings = true);

// The page's way of showing the card: called with true and the card's text when it opens,
// with false and null when it closes; it returns true when it shows the card itself. Null
// (the desktop): the game draws it.
void set_card_hook(bool (*shown)(bool open, const char *text));

}  // namespace play
