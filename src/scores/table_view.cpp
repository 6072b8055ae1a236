/*
 * Takes over the screen and the player's input from the title until the player goes back or closes
 * the window. show_score_table copies the title's picture, has begin_table_view reset the one
 * shared table_view, and then loops: draw, wait for an event, hand it to table_view_event. The
 * events change table_view and the drawing reads it, so begin_table_view has to come before
 * either. Watching a game runs to its end inside the event that asked for it, and its outcome is
 * left in table_view as a line of text for the next drawing. On the way out the title's picture is
 * put back, and a closing is passed on as a new quit event.
 */
#include "scores/table_view.h"

#include "platform/platform.h"
#include "play/controls.h"
#include "play/window.h"
#include "render/font.h"
#include "render/line.h"
#include "render/restore.h"
#include "render/screen_copy.h"
#include "render/target.h"
#include "scores/table_file.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/stat.h>

namespace shardfield {

table_view_type table_view;

namespace {

// The panel over the title, and where its lines go (pixels). The rows' text is size 5:
// 8 pixels a character.
constexpr SDL_Rect panel = {8, 4, 464, 264};
// Row i starts at 50 + 15 * i, so a twelfth row would start at 215, below said_y: the layout has
// room for eleven entries at most.
constexpr int title_y = 12;
constexpr int heading_y = 36;
constexpr int first_row_y = 50;
constexpr int row_height = 15;
constexpr int said_y = 212;
constexpr int keys_y = 246;
constexpr int row_size = 5;
constexpr int small_size = 4;
constexpr int rank_x = 40;     // right edge of the rank
constexpr int score_x = 140;   // right edge of the score
constexpr int name_x = 156;    // left edge of the name
constexpr int level_x = 300;   // right edge of the level
constexpr int date_x = 320;    // left edge of the date
constexpr int replay_x = 426;  // the mark of a kept replay
// Half of the axis' range of -32768 to 32767, so that a stick at rest or barely touched moves
// nothing.
constexpr int stick_reach = 16384;  // of the stick's vertical axis, to move the choice

const render::color_type frame_colour = render::mkcolor(96, 96, 160);
const render::color_type heading_colour = render::mkcolor(128, 128, 128);
const render::color_type row_colour = render::mkcolor(128, 160, 255);
const render::color_type chosen_colour = render::mkcolor(255, 240, 128);
const render::color_type good_colour = render::mkcolor(96, 255, 96);
const render::color_type bad_colour = render::mkcolor(255, 112, 96);

// From the left edge of one character to that of the next: 8 pixels at size 5, 7 at size 4.
int advance(int size)
{
    return size + 3;
}

void text_at(const std::string &text, int x, int y, int size, render::color_type colour)
{
    render::draw_text(text.c_str(), x, y, size, colour);
}

// The 3 gives back the gap after the last character, so that the text itself ends at `right`. At
// size 5 "1234" with right 140 starts at 140 - 32 + 3 = 111; its last character starts at 135 and
// is 5 wide.
void text_ending_at(const std::string &text, int right, int y, int size,
                    render::color_type colour)
{
    text_at(text, right - int(text.size()) * advance(size) + 3, y, size, colour);
}

// The day the game ended, in the player's own time: "1 MAY 2026".
std::string day_text(int64_t ended)
{
    static constexpr const char *months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // A moment whose year does not fit makes localtime_r return null; the row then shows no date.
    const time_t moment = time_t(ended);
    tm local{};
    if (localtime_r(&moment, &local) == nullptr)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%d %s %d", local.tm_mday, months[local.tm_mon % 12],
                  local.tm_year + 1900);
    return text;
}

// A small triangle pointing right, as the watch buttons show: drawn where a game can be
// watched, and before the chosen entry.
void draw_triangle(int x, int y, int size, render::color_type colour)
{
    // The corners are (x, y), (x + size, y + size) and (x, y + 2 * size): at size 5 the triangle
    // is 5 pixels wide and 10 high.
    render::draw_line(x, y, colour, x + size, y + size, colour);
    render::draw_line(x + size, y + size, colour, x, y + 2 * size, colour);
    render::draw_line(x, y + 2 * size, colour, x, y, colour);
}

void draw_panel()
{
    // SDL_FillRect takes a rectangle it may write the clipped area back to, so it gets a copy of
    // the constant panel. Filling comes before the frame's lines, which lie on the panel's
    // outermost pixels and would be painted over otherwise.
    SDL_Surface *s = render::screen;
    SDL_Rect inside = panel;
    SDL_FillRect(s, &inside, SDL_MapRGB(s->format, 0, 0, 0));
    // The last pixels that belong to the panel, hence the - 1: r is 8 + 464 - 1 = 471 and b is 4 +
    // 264 - 1 = 267.
    const int l = panel.x, t = panel.y, r = panel.x + panel.w - 1, b = panel.y + panel.h - 1;
    render::draw_line(l, t, frame_colour, r, t, frame_colour);
    render::draw_line(r, t, frame_colour, r, b, frame_colour);
    render::draw_line(r, b, frame_colour, l, b, frame_colour);
    render::draw_line(l, b, frame_colour, l, t, frame_colour);
}

// Needs i below the table's count. The triangle of the chosen row spans x 18 to 23, left of a rank
// of two digits, which starts at 40 - 16 + 3 = 27; a third digit would start at 19 and run into
// it.
void draw_row(int i)
{
    const table_entry &e = table_view.table.entries[i];
    const int y = first_row_y + i * row_height;
    const bool chosen = i == table_view.chosen;
    const render::color_type colour = chosen ? chosen_colour : row_colour;
    if (chosen)
        draw_triangle(rank_x - 22, y, row_size, chosen_colour);
    text_ending_at(std::to_string(i + 1), rank_x, y, row_size, colour);
    text_ending_at(std::to_string(e.score), score_x, y, row_size, colour);
    text_at(e.name, name_x, y, row_size, colour);
    text_ending_at(std::to_string(e.level), level_x, y, row_size, colour);
    text_at(day_text(e.ended), date_x, y, small_size, colour);
    if (!e.replay.empty())
        draw_triangle(replay_x, y, row_size, colour);
}

// Whether the entry's replay is there to be watched (the page copies it in first).
bool replay_at_hand(const table_entry &entry, std::string &path)
{
    if (entry.replay.empty())
        return false;
    fetch_kept_replay(entry.replay);
    path = kept_replay_path(entry.replay);
    struct stat info;
    // An empty file counts as missing, as does a folder or a path that is "".
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

void say(const std::string &text, bool good)
{
    table_view.said = text;
    table_view.said_well = good;
}

// Each way out leaves a line for the player through say, except with an empty table, where there
// is no entry to speak of.
void watch_chosen()
{
    if (table_view.table.count == 0)
        return;
    // A reference into table_view itself: the table must not be read afresh before
    // say_watch_outcome below has used the entry.
    const table_entry &entry = table_view.table.entries[table_view.chosen];
    std::string path;
    if (entry.replay.empty()) {
        say("NO REPLAY WAS KEPT OF THIS GAME", false);
        return;
    }
    if (!replay_at_hand(entry, path)) {
        say("ITS REPLAY IS MISSING", false);
        return;
    }
    // A game that begins later in the run has to be found first. The line is drawn and shown here
    // because the loop in show_score_table draws again only once the watch is over.
    if (entry.first_frame > 1) {
        say("FINDING THE GAME IN ITS REPLAY", true);
        draw_table_view();
        render::show_frame();
    }
    const watch_outcome outcome =
        play_inside_run(path, {entry.first_frame, entry.last_frame, true});
    // The player sees only a fixed line for this; the particular error goes to stderr.
    if (outcome.result == watch_result::unplayable)
        std::fprintf(stderr, "Error: %s\n", outcome.error.c_str());
    say_watch_outcome(entry, outcome);
    if (outcome.result == watch_result::closed)
        table_view.closed = true;
}

// Goes round at both ends: of 5 entries, a step of -1 from 0 gives (0 - 1 + 5) % 5 = 4. Adding
// count once is enough only while step is no less than -count, which holds for the keys' single
// steps and for a click's distance between two rows. The line under the table goes, since it spoke
// of the entry chosen before.
void choose(int step)
{
    const int count = table_view.table.count;
    if (count == 0)
        return;
    table_view.chosen = (table_view.chosen + step + count) % count;
    table_view.said.clear();
}

// The row under a click of the picture, or -1.
int row_at(int x, int y)
{
    // A row's band starts 2 pixels above its text: y 48 to 62 is row 0, 63 is row 1. Higher clicks
    // must be turned away before the division, which rounds towards zero: y = 40 would give -8 /
    // 15 = 0, the first row.
    if (x < panel.x || x >= panel.x + panel.w || y < first_row_y - 2)
        return -1;
    const int row = (y - (first_row_y - 2)) / row_height;
    return row < table_view.table.count ? row : -1;
}

// Waits for the player while the screen stands still: a look at the events now and then.
bool wait_for_event(SDL_Event &event)
{
    // Polls rather than blocks, so that follow_resize gets its turn between two looks. It returns
    // only with an event in hand, hence always true.
    while (!SDL_PollEvent(&event)) {
        render::follow_resize();
        SDL_Delay(play::idle_ms);
    }
    return true;
}

}  // namespace

void say_watch_outcome(const table_entry &entry, const watch_outcome &outcome)
{
    char text[64];
    switch (outcome.result) {
    case watch_result::verified: {
        // That the replay plays as recorded is not enough: one of its games must have ended in a
        // game over at the entry's last frame, with the entry's score and level. Otherwise the
        // file belongs to some other game.
        bool found = false;
        for (const run_game &game : outcome.games)
            found = found || (game.ending == game_ending::over &&
                              game.last_frame == entry.last_frame && game.score == entry.score &&
                              game.level == entry.level);
        if (found)
            say("VERIFIED", true);
        else
            say("ITS REPLAY HOLDS ANOTHER GAME THERE", false);
        return;
    }
    case watch_result::differs:
        // The words take 28 characters and a 32-bit frame at most 10 digits, so 64 bytes hold the
        // whole line.
        std::snprintf(text, sizeof text, "ITS REPLAY DIFFERS AT FRAME %u", unsigned(outcome.frame));
        say(text, false);
        return;
    case watch_result::stopped:
    case watch_result::closed:
        // Stopping is no news; the empty text also takes away the line about finding the game.
        say("", true);
        return;
    case watch_result::unplayable:
        say("ITS REPLAY CANNOT BE PLAYED", false);
        return;
    }
}

// The whole state is replaced, since a back or closed left from the last showing would end the
// loop at once. read_table runs with move_damaged at its default, so merely opening the view
// renames a damaged file aside.
void begin_table_view()
{
    table_view = {};
    read_table(table_view.table);
}

void table_view_event(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_QUIT:
        table_view.closed = true;
        break;
    case SDL_KEYDOWN: {
        const SDL_keysym &key = event.key.keysym;
        // Asked before the other keys, so that a press meant for the full screen does not also go
        // back or start a watch.
        if (play::is_fullscreen_key(key))
            render::toggle_fullscreen();
        else if (key.sym == SDLK_ESCAPE || key.sym == SDLK_TAB ||
                 play::is_press_of(event, play::action::score_table))
            table_view.back = true;
        else if (key.sym == SDLK_UP)
            choose(-1);
        else if (key.sym == SDLK_DOWN)
            choose(1);
        else if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER || key.sym == SDLK_SPACE)
            watch_chosen();
        break;
    }
    case SDL_JOYBUTTONDOWN:
        if (play::is_press_of(event, play::action::score_table))
            table_view.back = true;
        else
            watch_chosen();
        break;
    case SDL_JOYAXISMOTION:
        // Axis 1 is the vertical one, and up is negative. Values from -16383 to 16383 do nothing.
        if (event.jaxis.axis == 1 && event.jaxis.value <= -stick_reach)
            choose(-1);
        else if (event.jaxis.axis == 1 && event.jaxis.value >= stick_reach)
            choose(1);
        break;
    case SDL_JOYHATMOTION:
        // The hat's value is a set of bits, so a diagonal such as up and right still counts as up.
        if (event.jhat.value & SDL_HAT_UP)
            choose(-1);
        else if (event.jhat.value & SDL_HAT_DOWN)
            choose(1);
        break;
    case SDL_MOUSEBUTTONDOWN: {
        // The click comes in the window's pixels, the rows are laid out in the picture's:
        // to_picture converts both numbers in place before row_at sees them.
        int x = event.button.x;
        int y = event.button.y;
        render::to_picture(x, y);
        const int row = row_at(x, y);
        // The first click on a row chooses it, a second one watches it. With 8 entries and row 6
        // chosen, a click on row 2 is a step of -4: (6 - 4 + 8) % 8 = 2.
        if (row >= 0 && row == table_view.chosen)
            watch_chosen();
        else if (row >= 0)
            choose(row - table_view.chosen);
        break;
    }
    case SDL_VIDEORESIZE:
        render::note_resize(event.resize.w, event.resize.h);
        break;
    default:
        break;
    }
}

void draw_table_view()
{
    // The panel blacks out what lay there, so it has to be drawn before any text.
    draw_panel();
    render::draw_centered_text("SCORE TABLE", title_y, 7, chosen_colour);
    const table_view_type &v = table_view;
    if (v.table.count == 0) {
        render::draw_centered_text("NO GAMES YET", 110, row_size, row_colour);
        render::draw_centered_text("A GAME THAT SCORES GOES IN HERE", 130, small_size,
                                   heading_colour);
    } else {
        text_ending_at("SCORE", score_x, heading_y, small_size, heading_colour);
        text_at("NAME", name_x, heading_y, small_size, heading_colour);
        text_ending_at("LEVEL", level_x, heading_y, small_size, heading_colour);
        text_at("DATE", date_x, heading_y, small_size, heading_colour);
        for (int i = 0; i < v.table.count; ++i)
            draw_row(i);
    }
    if (!v.said.empty())
        render::draw_centered_text(v.said.c_str(), said_y, small_size,
                                   v.said_well ? good_colour : bad_colour);
    render::draw_centered_text(v.table.count > 0 ? "UP DOWN CHOOSE   RETURN WATCH   ESCAPE BACK"
                                                 : "ESCAPE BACK",
                               keys_y, small_size, heading_colour);
}

void show_score_table()
{
    // title_picture only points to these pixels, so the vector has to live until the last
    // put_screen_copy. The copy is taken before anything of the view is drawn.
    std::vector<Uint8> pixels(render::screen_copy_capacity);
    render::screen_copy title_picture{pixels.data(), false, 0, 0, 0, 0, 0, 0, {}};
    render::take_screen_copy(title_picture);
    begin_table_view();
    bool redraw = true;
    while (!table_view.back && !table_view.closed) {
        if (redraw) {
            // The panel covers only part of the screen; the title's picture goes under it first,
            // so that nothing of a watched game stays visible around it.
            render::put_screen_copy(title_picture);
            draw_table_view();
            render::show_frame();
        }
        SDL_Event event;
        wait_for_event(event);
        table_view_event(event);
        // Anything may have changed the picture: a watch, a switch of the display, a
        // window shown again.
        redraw = event.type != SDL_MOUSEMOTION && event.type != SDL_KEYUP &&
                 event.type != SDL_JOYBUTTONUP;
    }
    render::put_screen_copy(title_picture);
    render::forget_drawn_areas();  // the title's next frame puts back all it drew over
    render::show_frame();
    if (table_view.closed) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);  // the title's: it quits as it would have
    }
}

}  // namespace shardfield
