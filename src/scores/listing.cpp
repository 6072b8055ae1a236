/*
 * Turns a score table into one string, either columns for people or a single JSON object, and
 * prints it. print_score_table reads the table and passes it to table_listing, which picks the
 * form. Both forms walk the entries in stored order, so the rank shown is the index plus one. The
 * text is built whole before anything goes to the output.
 */
#include "scores/listing.h"

#include "platform/printable.h"
#include "scores/table_file.h"

#include <algorithm>
#include <cstddef>

namespace shardfield {

namespace {

std::string json_path(const std::string &path)
{
    // An empty path becomes a bare null, which a script can tell from a quoted string.
    return path.empty() ? "null" : json_string(path);
}

std::string text_listing(const score_table &table)
{
    const std::string folder = replays_folder();
    std::string text = "Shardfield's score table: " + printable(table_path()) + "\n";
    if (table.count == 0)
        return text + "No game has entered it yet.\n";
    text += "(the replays in " + printable(folder) + ")\n\n";
    // Starts at 5, the length of the heading SCORE, and grows to the longest score, so 1234567
    // makes the column 7 wide.
    std::size_t score_width = 5;
    for (int i = 0; i < table.count; ++i)
        score_width = std::max(score_width, std::to_string(table.entries[i].score).size());
    const auto padded = [](std::string s, std::size_t width, bool right) {
        // The size test keeps the unsigned subtraction from wrapping; a text longer than the width
        // is left uncut.
        const std::string pad(s.size() < width ? width - s.size() : 0, ' ');
        return right ? pad + s : s + pad;
    };
    text += " #  " + padded("SCORE", score_width, true) +
            "  NAME          LEVEL  ENDED (UTC)          REPLAY\n";
    for (int i = 0; i < table.count; ++i) {
        const table_entry &e = table.entries[i];
        std::string ended = utc_text(e.ended);
        // Position 10 is the T and the last character the Z, so 2026-05-01T12:34:56Z becomes
        // 2026-05-01 12:34:56.
        ended[10] = ' ';
        ended.pop_back();
        std::string replay = e.replay.empty()
                                 ? "none"
                                 : e.replay + ", frames " + std::to_string(e.first_frame) +
                                       " to " + std::to_string(e.last_frame);
        if (e.continued)
            replay += " (a saved game, taken up)";
        text += padded(std::to_string(i + 1), 2, true) + "  " +
                padded(std::to_string(e.score), score_width, true) + "  " +
                padded(e.name, max_name_length, false) + "  " +
                padded(std::to_string(e.level), 5, true) + "  " + ended + "  " + replay + "\n";
    }
    return text;
}

std::string json_listing(const score_table &table)
{
    std::string text = "{\"table\": " + json_path(table_path()) +
                       ", \"replays\": " + json_path(replays_folder()) + ", \"entries\": [";
    for (int i = 0; i < table.count; ++i) {
        const table_entry &e = table.entries[i];
        // The comma goes before each entry but the first, so none trails the last one, which JSON
        // forbids.
        text += std::string(i > 0 ? "," : "") + "\n  {\"rank\": " + std::to_string(i + 1) +
                ", \"score\": " + std::to_string(e.score) + ", \"name\": " +
                json_string(e.name) + ", \"level\": " + std::to_string(e.level) +
                ", \"ended\": " + json_string(utc_text(e.ended)) +
                ", \"seed\": " + std::to_string(e.seed) +
                ", \"continued\": " + (e.continued ? "true" : "false") + ", \"replay\": ";
        // The three keys are there with or without a replay, so a script finds the same shape in
        // each entry.
        if (e.replay.empty())
            text += "null, \"first_frame\": null, \"last_frame\": null}";
        else
            text += json_path(kept_replay_path(e.replay)) +
                    ", \"first_frame\": " + std::to_string(e.first_frame) +
                    ", \"last_frame\": " + std::to_string(e.last_frame) + "}";
    }
    // An empty table closes its bracket on the same line, giving [].
    return text + (table.count > 0 ? "\n]}\n" : "]}\n");
}

}  // namespace

std::string table_listing(const score_table &table, bool json)
{
    return json ? json_listing(table) : text_listing(table);
}

bool print_score_table(FILE *out, bool json)
{
    score_table table;
    // On any other result, nothing is written to out.
    if (read_table(table, false) != table_read::table)
        return false;
    const std::string text = table_listing(table, json);
    std::fputs(text.c_str(), out);
    return true;
}

}  // namespace shardfield
