/*
 * Keeps the score table's order and turns it into file text and back. insert_entry places a game
 * by ranks_above, and decode_table uses the same order to check a file, so a change to the ranking
 * also changes which files are accepted. Decoding is strict: names, numbers and dates must be
 * spelled as the encoder spells them, and the caller's table is set only once the whole text has
 * passed. Dates are worked out here in whole days, with no time zone.
 */
#include "scores/table.h"

#include "render/font.h"

#include <charconv>
#include <cstdio>
#include <tuple>
#include <vector>

namespace shardfield {

namespace {

constexpr std::string_view first_line = "Shardfield score table";
// The last line: a file cut off between two entries is known to be.
constexpr std::string_view last_line = "end";
constexpr char separator = '\t';

bool is_digit(char c)
{
    // Compares plain character codes, so the locale plays no part and a negative char is simply
    // not a digit.
    return c >= '0' && c <= '9';
}

bool is_capital(char c)
{
    return c >= 'A' && c <= 'Z';
}

char capital(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A whole number in plain digits, without a leading zero (but 0 itself), from low to high.
template <typename Number>
bool parse_number(std::string_view text, Number low, Number high, Number &value)
{
    // Refusing leading zeros leaves one spelling for each number: 0 passes on to the range check,
    // 007 does not.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0'))
        return false;
    // from_chars would take a minus sign for a signed type; this loop refuses it first.
    for (const char c : text)
        if (!is_digit(c))
            return false;
    Number parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // A number too large for its type, such as 4294967296 for uint32_t, comes back as an error
    // from from_chars.
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back (Howard
// Hinnant's algorithms): no time zone, no C library's idea of one.
int64_t days_from_civil(int64_t y, int m, int d)
{
    // Years are counted from March, so that a leap day is the last day of its year. 2000-02-29
    // becomes year 1999, era 4, year 399 of the era, day 365, and ends as day 11016.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // From March on, month lengths repeat every five months with 153 days in all, which this
    // whole-number division follows.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t &y, int &m, int &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The divisions take out the leap days before dividing by 365. The last one matters only on an
    // era's final day: 146096 gives 145999 / 365 = 399, where without it the result would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// A later time would need a five-digit year and break the fixed 20 characters of the text.
constexpr int64_t latest_time = 253402300799;  // 9999-12-31T23:59:59Z

// The fields of a line, split at the separator.
std::vector<std::string_view> fields_of(std::string_view line)
{
    // Empty fields are kept, so a doubled or trailing separator changes the count. The views point
    // into the caller's text and must not outlive it.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

bool decode_entry(std::string_view line, table_entry &entry)
{
    const std::vector<std::string_view> f = fields_of(line);
    if (f.size() != 9)
        return false;
    table_entry e;
    std::string name;
    // The name must already be in its kept form: ann would be made into ANN, differs from it, and
    // so the line is refused.
    if (!parse_number<int32_t>(f[0], 1, INT32_MAX, e.score) ||
        !parse_number<int32_t>(f[1], 1, INT32_MAX, e.level) || !parse_utc(f[2], e.ended) ||
        !parse_number<uint32_t>(f[3], 0, UINT32_MAX, e.seed) ||
        !parse_number<uint32_t>(f[5], 0, UINT32_MAX, e.first_frame) ||
        !parse_number<uint32_t>(f[6], 0, UINT32_MAX, e.last_frame) ||
        !(f[7] == "new" || f[7] == "continued") || !make_name(f[8], name) || name != f[8])
        return false;
    // A dash stands for no replay, and then both frames must be 0. It cannot be mistaken for a
    // file name, which has to end in .sfr.
    if (f[4] == "-") {
        if (e.first_frame != 0 || e.last_frame != 0)
            return false;
    } else if (!is_replay_name(f[4]) || e.first_frame == 0 || e.last_frame < e.first_frame) {
        return false;
    } else {
        e.replay = std::string(f[4]);
    }
    e.continued = f[7] == "continued";
    e.name = name;
    entry = e;
    return true;
}

}  // namespace

bool ranks_above(const table_entry &a, const table_entry &b)
{
    // The key holds each field but the score, so two entries tie only when they are equal.
    // insert_entry and decode_table rely on this to find duplicates.
    const auto key = [](const table_entry &e) {
        return std::tie(e.ended, e.seed, e.first_frame, e.last_frame, e.level, e.name,
                        e.replay, e.continued);
    };
    if (a.score != b.score)
        return a.score > b.score;
    return key(a) < key(b);
}

bool would_enter(const score_table &table, const table_entry &entry)
{
    // Tries the insertion on a copy, so the rules are the same as for the real one; an entry
    // already there counts as entering.
    score_table copy = table;
    return insert_entry(copy, entry);
}

bool insert_entry(score_table &table, const table_entry &entry, table_entry *left, bool *one_left)
{
    if (one_left != nullptr)
        *one_left = false;
    // Stops at the first entry that does not rank above the new one. As only equal entries tie, a
    // duplicate can only be at this place.
    int at = 0;
    while (at < table.count && ranks_above(table.entries[at], entry))
        ++at;
    if (at < table.count && table.entries[at] == entry)
        return true;  // there already
    // Reached only when the table is full and all ten rank above. left then gets the new entry
    // itself, while one_left stays false.
    if (at == table_size) {
        if (left != nullptr)
            *left = entry;
        return false;
    }
    if (table.count == table_size) {
        // The last entry must be copied out before the shift below overwrites it.
        if (left != nullptr)
            *left = table.entries[table_size - 1];
        if (one_left != nullptr)
            *one_left = true;
    } else {
        ++table.count;
    }
    // Moves from the back so that nothing is overwritten before it is copied. With 3 entries and
    // at = 1, count is now 4: entry 2 goes to 3, then 1 to 2.
    for (int i = table.count - 1; i > at; --i)
        table.entries[i] = table.entries[i - 1];
    table.entries[at] = entry;
    return true;
}

bool keeps_replay(const score_table &table, const std::string &replay)
{
    // Several entries can name the same replay, as the games of one run share it, so losing one
    // entry does not mean the file is no longer needed.
    for (int i = 0; i < table.count; ++i)
        if (!replay.empty() && table.entries[i].replay == replay)
            return true;
    return false;
}

bool make_name(std::string_view text, std::string &name)
{
    std::string made;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = capital(text[i]);
        if (c == ' ') {
            // Between words only, one at a time.
            if (made.empty() || i + 1 == text.size() || text[i + 1] == ' ')
                return false;
        } else if (!render::has_glyph(c)) {
            return false;  // only what the vector font draws
        }
        made += c;
    }
    if (made.empty() || made.size() > max_name_length)
        return false;
    // Set only here, so a refused text leaves the caller's name as it was.
    name = made;
    return true;
}

std::string name_from_login(std::string_view login)
{
    std::string name;
    // A gap is only remembered, and becomes a space when the next letter or digit comes. That
    // gives no leading, doubled or trailing space: _ann..b_ becomes ANN B.
    bool gap = false;
    for (const char raw : login) {
        const char c = capital(raw);
        if (is_capital(c) || is_digit(c)) {
            if (gap && !name.empty())
                name += ' ';
            gap = false;
            name += c;
        } else {
            gap = true;
        }
    }
    if (name.size() > max_name_length)
        name.resize(max_name_length);
    // The cut can fall just after a space: abcdefghijk.xyz is cut to eleven letters and a space,
    // and make_name would refuse that space.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name.empty() ? unnamed_player : name;
}

bool is_replay_name(std::string_view name)
{
    constexpr std::string_view suffix = ".sfr";
    // The suffix alone is no name. With no leading dot here and no slash among the characters
    // below, the name cannot lead out of its folder.
    if (name.size() <= suffix.size() || name.size() > max_replay_name_length || name[0] == '.' ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    for (const char c : name)
        if (!is_capital(capital(c)) && !is_digit(c) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

std::string utc_text(int64_t seconds)
{
    // Times out of range are moved to the nearest end, so the year has four digits and the text 20
    // characters, which callers that edit it by position need.
    if (seconds < 0)
        seconds = 0;
    if (seconds > latest_time)
        seconds = latest_time;
    int64_t year;
    int month, day;
    civil_from_days(seconds / 86400, year, month, day);
    const int64_t in_day = seconds % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(year), month, day,
                  int(in_day / 3600), int(in_day / 60 % 60), int(in_day % 60));
    return text;
}

bool parse_utc(std::string_view text, int64_t &seconds)
{
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return false;
    const auto part = [&](std::size_t at, std::size_t size, int &value) {
        // Reads digits at fixed places; the length check above keeps each index inside the text.
        value = 0;
        for (std::size_t i = at; i < at + size; ++i) {
            if (!is_digit(text[i]))
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    if (!part(0, 4, year) || !part(5, 2, month) || !part(8, 2, day) || !part(11, 2, hour) ||
        !part(14, 2, minute) || !part(17, 2, second))
        return false;
    // The day has no upper limit here, since that depends on the month; the conversion back below
    // settles it.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    const int64_t days = days_from_civil(year, month, day);
    int64_t y;
    int m, d;
    // A day past the month's end runs over into a later one: 2026-02-30 comes back as 2 March, so
    // the month differs.
    civil_from_days(days, y, m, d);
    if (m != month || d != day)
        return false;  // no such day (30 February)
    seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

std::string encode_table(const score_table &table)
{
    // Without a replay the frames are written as 0 whatever the entry holds, because decode_entry
    // refuses a dash with other frames.
    std::string text = std::string(first_line) + "\n" + std::to_string(table_format) + "\n";
    for (int i = 0; i < table.count; ++i) {
        const table_entry &e = table.entries[i];
        text += std::to_string(e.score) + separator + std::to_string(e.level) + separator +
                utc_text(e.ended) + separator + std::to_string(e.seed) + separator +
                (e.replay.empty() ? std::string("-") : e.replay) + separator +
                std::to_string(e.replay.empty() ? 0 : e.first_frame) + separator +
                std::to_string(e.replay.empty() ? 0 : e.last_frame) + separator +
                (e.continued ? "continued" : "new") + separator + e.name + "\n";
    }
    return text + std::string(last_line) + "\n";
}

table_text decode_table(std::string_view text, score_table &table)
{
    if (text.size() > max_table_file_size)
        return table_text::damaged;
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return table_text::damaged;  // cut off in a line
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2 || lines[0] != first_line)
        return table_text::damaged;
    int format = 0;
    if (!parse_number<int>(lines[1], 1, 1000000, format))
        return table_text::damaged;
    // Checked before the rest of the lines, as a later format may lay them out differently and
    // should not be called damaged.
    if (format > table_format)
        return table_text::later_version;
    // Three lines are not entries: the heading, the version and the end. The test for fewer than 3
    // must come first, or the subtraction would wrap.
    if (lines.size() < 3 || lines.back() != last_line || lines.size() - 3 > std::size_t(table_size))
        return table_text::damaged;
    score_table read;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        table_entry entry;
        if (!decode_entry(lines[i], entry))
            return table_text::damaged;
        // In their order, each once, as the game writes them.
        if (read.count > 0 && !ranks_above(read.entries[read.count - 1], entry))
            return table_text::damaged;
        read.entries[read.count++] = entry;
    }
    // Reached only when each line has passed; until then the caller's table is untouched.
    table = read;
    return table_text::table;
}

}  // namespace shardfield
