// platform/printable: control characters escaped (see printable.h).
#include "platform/printable.h"

namespace shardfield {

namespace {

bool is_continuation(unsigned char b)
{
    return (b & 0xc0) == 0x80;
}

// The length of the valid UTF-8 character at text[at], or 0 when none starts there. A byte
// of a valid character is no control to a terminal reading UTF-8; a stray 0x80..0x9f is
// one to a terminal reading single bytes.
std::size_t utf8_length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;  // shorter forms written long
        else if (lead == 0xed)
            high = 0x9f;  // the surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;  // past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!is_continuation(byte(i)))
            return 0;
    return length;
}

void escape(std::string &shown, unsigned char b)
{
    constexpr char digits[] = "0123456789abcdef";
    shown += "\\x";
    shown += digits[b >> 4];
    shown += digits[b & 0xf];
}

}  // namespace

std::string printable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x20 || b == 0x7f || (b >= 0x80 && b <= 0x9f)) {
            escape(shown, b);
            ++at;
            continue;
        }
        const std::size_t length = b < 0x80 ? 1 : utf8_length(text, at);
        if (length == 0) {  // a byte of no character, and no control: shown as it is
            shown += text[at++];
            continue;
        }
        // U+0080..U+009F, the C1 controls in UTF-8.
        if (b == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f) {
            escape(shown, b);
            escape(shown, static_cast<unsigned char>(text[at + 1]));
        } else {
            shown.append(text, at, length);
        }
        at += length;
    }
    return shown;
}

std::string json_string(std::string_view text)
{
    const std::string shown = printable(text);
    std::string json = "\"";
    json.reserve(shown.size() + 2);
    for (std::size_t at = 0; at < shown.size();) {
        const auto b = static_cast<unsigned char>(shown[at]);
        if (b == '"' || b == '\\') {
            json += '\\';
            json += shown[at++];
            continue;
        }
        const std::size_t length = b < 0x80 ? 1 : utf8_length(shown, at);
        if (length == 0) {
            std::string escaped;
            escape(escaped, b);
            json += '\\';  // the backslash of \xNN, itself escaped for JSON
            json += escaped;
            ++at;
            continue;
        }
        json.append(shown, at, length);
        at += length;
    }
    return json + '"';
}

}  // namespace shardfield
