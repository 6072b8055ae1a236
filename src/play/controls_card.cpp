/*
 * Turns a fixed table of entries and the bindings in force into the controls card, drawn in the
 * game's font or handed out as plain text. open_card composes the lines into card_lines, then
 * offers the text to card_hook, whose answer decides whether the page or the loop shows the card.
 * draw_card reads only those composed lines, so it needs open_card first and shows a later change
 * of bindings only at the next opening. controls_text asks words_of afresh at each call and works
 * without an open card.
 */
#include "play/controls_card.h"

#include "render/font.h"
#include "render/line.h"
#include "render/screen_copy.h"
#include "render/target.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace play {

int32_t card_open = 0;

namespace {

// Null until set_card_hook gives one; open_card then leaves the card to the game to draw.
bool (*card_hook)(bool, const char *) = nullptr;
bool shown_elsewhere = false;  // the page shows the card that is open

// The values index section_names, so both must keep the same order.
enum class section { play, title };

// One line of the card: what it does, the action whose keys it lists (or -1), and what
// else does the same.
struct entry_type {
    section where;
    // Column widths rest on this label: past 17 characters it runs into the two spaces that
    // label_chars leaves before the keys.
    const char *what;
    int action;  // -1: none of the bindings
    enum class extra { none, stick_left, stick_right, title_play, title_quit, card } also;
};
using extra = entry_type::extra;

// Entries of one section must stand together: a heading is written wherever the section changes,
// and card_height counts exactly two headings.
constexpr entry_type entries[] = {
    {section::play, "turn left", int(action::rotate_left), extra::stick_left},
    {section::play, "turn right", int(action::rotate_right), extra::stick_right},
    {section::play, "thrust", int(action::thrust), extra::none},
    {section::play, "fire", int(action::fire), extra::none},
    {section::play, "back into play", int(action::back_into_play), extra::none},
    {section::play, "back to the title", int(action::back_to_title), extra::none},
    {section::play, "pause", int(action::pause), extra::none},
    {section::play, "full screen", int(action::toggle_fullscreen), extra::none},
    {section::play, "controls", -1, extra::card},
    {section::title, "play", -1, extra::title_play},
    {section::title, "new game", int(action::new_game), extra::none},
    {section::title, "full screen", int(action::toggle_fullscreen), extra::none},
    {section::title, "quit", -1, extra::title_quit},
    {section::title, "controls", -1, extra::card},
};
constexpr int entry_count = int(sizeof entries / sizeof entries[0]);

constexpr const char *section_names[] = {"in play", "on the title screen"};

input_context context_of(section where)
{
    return where == section::title ? input_context::title : input_context::game;
}

// The words of one line, in the settings file's names: its action's keys and buttons now,
// and whatever else does the same there.
std::vector<std::string> words_of(const entry_type &e)
{
    // The bound inputs come first, in the order of the binding, then the fixed extras.
    std::vector<std::string> words;
    if (e.action >= 0) {
        const binding_type &b = bindings[e.action];
        for (int i = 0; i < b.count; ++i)
            words.push_back(input_words(b.inputs[i]));
    }
    switch (e.also) {
    case extra::stick_left:
    case extra::stick_right:
        // Without a turning axis the stick adds nothing. Axis 0 reads "stick left", while axis 3,
        // say, reads "axis 3 left".
        if (turn_axis != no_axis) {
            const char *side = e.also == extra::stick_left ? "left" : "right";
            words.push_back(turn_axis == default_turn_axis
                                ? std::string("stick ") + side
                                : "axis " + std::to_string(turn_axis) + " " + side);
        }
        break;
    case extra::title_play:
        // These words are fixed because the title keeps these keys for itself, whatever the
        // bindings are.
        for (const char *key : {"backspace", "return", "keypad enter", "space", "any button"})
            words.push_back(key);
        break;
    case extra::title_quit:
        words.push_back("tab");
        break;
    case extra::card:
        // F1 is named only while a press of it still reaches this loop as F1; bound to an action
        // there, it would do that instead of opening the card.
        if (key_reaches_as_itself(card_key, context_of(e.where)))
            words.push_back("f1");
        if (e.where == section::title && key_reaches_as_itself(SDLK_ESCAPE, input_context::title))
            words.push_back("escape");
        break;
    case extra::none:
        break;
    }
    // Reached by an action with no inputs, or by the card's own line when its keys are taken; the
    // line then says so instead of staying blank.
    if (words.empty())
        words.push_back("none");
    return words;
}

// The card's own spelling of a key: what the font can draw (capitals, digits, spaces; the
// card draws "+" and "," itself), the punctuation keys and the keypad's by their names.
struct spelling_type {
    const char *name;
    const char *card;
};
constexpr spelling_type spellings[] = {
    {"!", "exclaim"}, {"\"", "quote mark"}, {"#", "hash"}, {"$", "dollar"},
    {"&", "ampersand"}, {"'", "quote"}, {"(", "left parenthesis"},
    {")", "right parenthesis"}, {"*", "asterisk"}, {"+", "plus"}, {"-", "minus"},
    {".", "period"}, {"/", "slash"}, {":", "colon"}, {";", "semicolon"}, {"<", "less"},
    {"=", "equals sign"}, {">", "greater"}, {"?", "question mark"}, {"@", "at"},
    {"[", "left bracket"}, {"\\", "backslash"}, {"]", "right bracket"}, {"^", "caret"},
    {"_", "underscore"}, {"`", "backquote"}, {"[.]", "keypad period"},
    {"[/]", "keypad slash"}, {"[*]", "keypad asterisk"}, {"[-]", "keypad minus"},
    {"[+]", "keypad plus"}, {"equals", "keypad equals"},
};

// Splits off the modifier, respells the bare key and joins them again in capitals: "alt+return"
// becomes "ALT+RETURN", and "[5]" becomes "KEYPAD 5".
std::string card_spelling(const std::string &word)
{
    std::string prefix;
    std::string name = word;
    // The size test asks for at least one character after the modifier, so "alt++" splits into
    // "alt+" and "+" and ends as "ALT+PLUS".
    for (const char *mod : {"alt+", "ctrl+"})
        if (name.size() > std::strlen(mod) && name.compare(0, std::strlen(mod), mod) == 0) {
            prefix = mod;
            name.erase(0, std::strlen(mod));
        }
    if (name.size() == 3 && name[0] == '[' && name[2] == ']' && name[1] >= '0' && name[1] <= '9')
        name = std::string("keypad ") + name[1];
    // The search goes on after a match, so no card spelling may equal the name in a later row: "="
    // spelt as "equals" would go on to become "keypad equals".
    for (const spelling_type &s : spellings)
        if (name == s.name)
            name = s.card;
    std::string out = prefix + name;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// The card's lines as drawn: worked out when it opens, so that drawing it allocates nothing.
constexpr int max_words = max_inputs + 5;
// Includes the closing null, so a word keeps at most 31 characters.
constexpr std::size_t word_size = 32;
struct card_line_type {
    std::array<char, 24> what{};
    std::array<std::array<char, word_size>, max_words> words{};
    int word_count = 0;
};
// Filled by compose_card alone and kept after the card closes, until the next opening writes it
// anew.
std::array<card_line_type, entry_count> card_lines{};

// Text too long for the target is cut at size - 1 characters and still ends in a null.
void copy_text(char *to, std::size_t size, const std::string &text)
{
    std::snprintf(to, size, "%s", text.c_str());
}

void compose_card()
{
    for (int i = 0; i < entry_count; ++i) {
        card_line_type &line = card_lines[std::size_t(i)];
        // Clears what the last opening left; otherwise word_count would go on from its old value
        // and the old words would stay in front.
        line = card_line_type{};
        copy_text(line.what.data(), line.what.size(), card_spelling(entries[i].what));
        const std::vector<std::string> words = words_of(entries[i]);
        for (const std::string &w : words)
            if (line.word_count < max_words)
                copy_text(line.words[std::size_t(line.word_count++)].data(), word_size,
                          card_spelling(w));
    }
}

// Text in the game's font, with the comma and the plus the font lacks drawn as strokes.
void draw_card_text(const char *text, int x, int y, int size, render::color_type colour)
{
    // The step of size + 3 must match advance in layout_at, or the text would not fill the room
    // that the packing reckons with.
    for (int pen = x; *text != '\0'; ++text, pen += size + 3) {
        if (*text == ',') {
            render::draw_line(pen + 1, y + 2 * size - 1, colour, pen, y + 2 * size + 1, colour);
        } else if (*text == '+') {
            render::draw_line(pen, y + size, colour, pen + size, y + size, colour);
            render::draw_line(pen + size / 2, y + size / 2, colour, pen + size / 2,
                              y + size + size / 2, colour);
        } else {
            render::draw_char(*text, pen, y, size, colour);
        }
    }
}

// The layout at one glyph size: where the keys begin, how many characters fit after, and
// how many lines the whole card takes.
struct layout_type {
    int size, advance, pitch, keys_x, room;
};

constexpr int card_left = 14;
constexpr int card_right = 474;
constexpr int card_top = 28;     // under the heading
constexpr int card_bottom = 244;  // the last line's top, over the footer
constexpr int label_chars = 19;  // "BACK TO THE TITLE" and two spaces

// Size 4 gives advance 7, keys from x 147 and room for 46 characters; size 3 gives advance 6, keys
// from x 128 and room for 57.
layout_type layout_at(int size)
{
    const int advance = size + 3;
    const int keys_x = card_left + label_chars * advance;
    return {size, advance, 2 * size + 4, keys_x, (card_right - keys_x) / advance};
}

// The lines a card line takes at this layout: its words packed with ", " between them.
int lines_of(const card_line_type &line, const layout_type &l)
{
    int lines = 1;
    int used = 0;
    for (int w = 0; w < line.word_count; ++w) {
        const int length = int(std::strlen(line.words[std::size_t(w)].data()));
        // The 2 is the ", " before a word that is not first on its line. The title's play words
        // take 50 characters in all, so "ANY BUTTON" wraps at size 4 (room 46) but not at size 3
        // (room 57).
        const int needed = used == 0 ? length : used + 2 + length;
        // A word longer than the room still goes on a line of its own, since an empty line is
        // never broken.
        if (used > 0 && needed > l.room) {
            ++lines;
            used = length;
        } else {
            used = needed;
        }
    }
    return lines;
}

// Must count what draw_card steps through. The 14 entries with one wrapped line make 15 lines, at
// size 4 (15 + 2) * 12 + 6 = 210 pixels.
int card_height(const layout_type &l)
{
    int lines = 0;
    for (const card_line_type &line : card_lines)
        lines += lines_of(line, l);
    return (lines + 2) * l.pitch + l.pitch / 2;  // and the two headings, a gap between
}

// Packs by the same rule as lines_of, and the two must change together or the chosen size would
// rest on a wrong height. Leaves y at the next free line.
void draw_words(const card_line_type &line, const layout_type &l, int &y, render::color_type colour)
{
    std::array<char, 256> text{};
    std::size_t used = 0;
    const auto flush = [&] {
        if (y <= card_bottom)  // what does not fit is left out, never wrapped to the top
            draw_card_text(text.data(), l.keys_x, y, l.size, colour);
        y += l.pitch;
        used = 0;
        text[0] = '\0';
    };
    for (int w = 0; w < line.word_count; ++w) {
        const char *word = line.words[std::size_t(w)].data();
        const std::size_t length = std::strlen(word);
        // Breaking before the separator is written keeps a comma from ending one line or starting
        // the next.
        if (used > 0 && int(used + 2 + length) > l.room)
            flush();
        // Needs no bounds check: after the test above, the line with this separator and word stays
        // within l.room, at most 57 characters of the 256.
        if (used > 0) {
            text[used++] = ',';
            text[used++] = ' ';
        }
        for (std::size_t i = 0; i < length && used + 1 < text.size(); ++i)
            text[used++] = word[i];
        text[used] = '\0';
    }
    // Runs even for a line without words, so y moves on by at least one pitch, just as lines_of
    // starts at 1.
    flush();
}

}  // namespace

// Looks only at the key it is given. Where F1 is bound to an action, translate_event has already
// turned it into that action's default, so the card stays shut.
bool opens_card(SDLKey key, input_context context)
{
    return key == card_key || (context == input_context::title && key == SDLK_ESCAPE);
}

void open_card()
{
    card_open = 1;
    compose_card();
    // The text is a temporary that ends with this statement, so a hook that needs it later must
    // copy it during the call.
    shown_elsewhere = card_hook != nullptr && card_hook(true, controls_text(false).c_str());
}

// May be called with no card open, as begin_game and end_game do; the hook hears of a closing only
// if it had taken the card over.
void close_card()
{
    if (card_open && shown_elsewhere && card_hook != nullptr)
        card_hook(false, nullptr);
    card_open = 0;
    shown_elsewhere = false;
}

bool card_shown_elsewhere()
{
    return shown_elsewhere;
}

// The hook is read at both opening and closing, so set it while the card is closed; otherwise the
// closing goes to a hook that never saw the opening.
void set_card_hook(bool (*shown)(bool open, const char *text))
{
    card_hook = shown;
}

void draw_card()
{
    using render::mkcolor;
    // Darkens what is already on the screen, so the loop lays its picture down before each call,
    // as game_frame does with draw_pause_picture.
    render::dim_screen();
    const render::color_type heading = mkcolor(255, 240, 160);
    const render::color_type part = mkcolor(128, 255, 255);
    const render::color_type label = mkcolor(190, 190, 190);
    const render::color_type keys = mkcolor(255, 255, 255);
    render::draw_centered_text("CONTROLS", 8, 6, heading);
    render::draw_centered_text("CONTROLS", 9, 6, heading);  // bold, as PAUSED

    // The larger letters where the whole card fits in them.
    layout_type l = layout_at(4);
    // The limit is 244 - 28 = 216 pixels: at size 4, 15 lines take 210 and fit, while 16 take 222
    // and bring size 3. Nothing smaller is tried after that.
    if (card_height(l) > card_bottom - card_top)
        l = layout_at(3);
    int y = card_top;
    // This start value decides nothing, since i == 0 writes the first heading by itself.
    section last = section::title;
    for (int i = 0; i < entry_count; ++i) {
        if (i == 0 || entries[i].where != last) {
            // The half pitch between the sections is the one card_height adds at its end.
            if (i > 0)
                y += l.pitch / 2;
            last = entries[i].where;
            const std::string name = card_spelling(section_names[int(last)]);
            if (y <= card_bottom)
                draw_card_text(name.c_str(), card_left, y, l.size, part);
            y += l.pitch;
        }
        if (y <= card_bottom)
            draw_card_text(card_lines[std::size_t(i)].what.data(), card_left, y, l.size, label);
        // The label above shares its y with the first line of keys; draw_words then moves y past
        // all the lines they took.
        draw_words(card_lines[std::size_t(i)], l, y, keys);
    }
    render::draw_centered_text("ANY KEY OR BUTTON GOES BACK", 258, 3, mkcolor(150, 150, 150));
}

// Names keys as input_words gives them, not in the card's capitals, so that they can be copied
// into the settings.
std::string controls_text(bool from_settings)
{
    std::string text;
    section last = section::title;
    for (int i = 0; i < entry_count; ++i) {
        const entry_type &e = entries[i];
        if (i == 0 || e.where != last) {
            last = e.where;
            text += std::string(i == 0 ? "" : "\n") + "Controls " + section_names[int(last)] +
                    (i == 0 && from_settings ? " (as the settings have them):\n" : ":\n");
        }
        std::string line = std::string("  ") + e.what + ":";
        // Pads the label to a column of 22: "  back to the title:" has 20 characters and gets two
        // spaces. A longer label would be cut here, as resize also shortens.
        line.resize(22, ' ');
        const std::vector<std::string> words = words_of(e);
        for (std::size_t w = 0; w < words.size(); ++w)
            line += (w > 0 ? ", " : "") + words[w];
        text += line + "\n";
    }
    return text;
}

}  // namespace play
