// platform/printable: text that comes from outside the game (a file's contents, a file
// name, the command line, SDL's error text about a file) made safe to show on a terminal.
// Every message that prints such text passes it through here; holds no state and calls
// nothing of the game's.
#pragma once

#include <string>
#include <string_view>

namespace shardfield {

// The text with every control character shown as \xNN instead of sent as it is: the C0
// controls, DEL, and the C1 controls in both their forms (a single byte 0x80..0x9f, and
// the two-byte UTF-8 characters U+0080..U+009F), so that no such text can move the cursor,
// retitle the window or send the terminal a command. Everything else, valid UTF-8 included,
// is shown as it is.
std::string printable(std::string_view text);

// The text as a JSON string, quotes included: printable's text, with the quote and the
// backslash escaped for JSON and every byte that is no part of a valid UTF-8 character
// shown as \xNN too, so that what comes out is always valid JSON in UTF-8.
std::string json_string(std::string_view text);

}  // namespace shardfield
