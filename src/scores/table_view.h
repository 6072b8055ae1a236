// scores/table_view: the score table shown over the title screen, drawn with the game's
// font, and a game of it watched. The title hands over on its score-table key (H,
// title/title's hook, which the program sets) and gets the screen back as it left it; the
// view takes the player's input straight from SDL, past play/input, so that none of it is
// part of the run or its recording: Up and Down choose an entry, Return watches its game
// (replay/replay's play_inside_run), Escape or the score table's key again goes back. Owns
// what it shows (the table as read, the entry chosen, the last watch's outcome); changes
// nothing of the run.
#pragma once

#include "replay/replay.h"
#include "scores/table.h"

#include <SDL.h>

#include <string>

namespace shardfield {

// The title's score-table hook: shows the table until the player goes back. A window
// closed meanwhile is handed on to the title (its quit is put back on SDL's queue).
void show_score_table();

// What the view holds while it is shown; for the tests, which drive it event by event.
struct table_view_type {
    score_table table;
    int chosen = 0;          // the entry chosen, 0 .. count - 1
    std::string said;        // a line under the table (the last watch's outcome), or ""
    bool said_well = false;  // it is good news (drawn green, not red)
    bool back = false;       // the player asked to go back to the title
    bool closed = false;     // the window was closed
};
extern table_view_type table_view;

// Begins a showing: the table read afresh, the first entry chosen.
void begin_table_view();
// One event of the player's; watching happens inside it.
void table_view_event(const SDL_Event &event);
// The view drawn into the screen (over whatever it holds).
void draw_table_view();
// The line the view shows after watching an entry with that outcome.
void say_watch_outcome(const table_entry &entry, const watch_outcome &outcome);

}  // namespace shardfield
