// Text from outside shown on a terminal: each control character escaped, in every form a
// terminal takes one, and nothing else touched.
#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct printable_case {
    std::string text;
    std::string shown;
};

TEST(Printable, EscapesEveryControlCharacterAndNothingElse)
{
    const printable_case cases[] = {
        {"", ""},
        {"/home/ann/run.sfr", "/home/ann/run.sfr"},
        // C0, DEL: an escape sequence, a bell, a line break, a tab.
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"\x07\n\t\x7f", "\\x07\\x0a\\x09\\x7f"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        // C1 as single bytes (a terminal reading 8-bit bytes): CSI, OSC, and the range ends.
        {"\x9b" "31m", "\\x9b31m"},
        {"\x80\x9d\x9f", "\\x80\\x9d\\x9f"},
        // C1 in UTF-8: U+009B, U+009D, U+0080, U+009F.
        {"x\xc2\x9by", "x\\xc2\\x9by"},
        {"\xc2\x9d" "0;title\x07", "\\xc2\\x9d0;title\\x07"},
        {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        // Valid UTF-8 is shown as it is, though its later bytes lie in 0x80..0x9f: U+00A0,
        // e acute, s acute (c5 9b), the euro sign (e2 82 ac), a four-byte character.
        {"\xc2\xa0\xc3\xa9\xc5\x9b\xe2\x82\xac\xf0\x9f\x8e\xae", "\xc2\xa0\xc3\xa9\xc5\x9b\xe2\x82\xac\xf0\x9f\x8e\xae"},
        // A character cut short or written too long is no character: its bytes stand
        // alone, the C1 ones escaped, the rest shown.
        {"\xc5", "\xc5"},
        {"\xe2\x82", "\xe2\\x82"},
        {"\xc5\x9b\x9b", "\xc5\x9b\\x9b"},
        {"\xc0\x9b", "\xc0\\x9b"},
        {"\xe0\x82\x9b", "\xe0\\x82\\x9b"},
        {"\xed\xa0\x80", "\xed\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},
        {"\xff\xfe", "\xff\xfe"},
        // A backslash is no control and stays.
        {"a\\x1b", "a\\x1b"},
    };
    for (const printable_case &c : cases)
        EXPECT_EQ(shardfield::printable(c.text), c.shown) << "for \"" << c.text << "\"";
}

// As JSON: printable's text quoted, the quote and the backslash escaped, and every byte
// of no UTF-8 character shown as \xNN, so that a JSON reader always takes it.
TEST(Printable, JsonStringsAreValidJsonOfThePrintableText)
{
    const printable_case cases[] = {
        {"", "\"\""},
        {"/home/ann/run.sfr", "\"/home/ann/run.sfr\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"a\x1b[2J", "\"a\\\\x1b[2J\""},           // the escape printable made, its backslash escaped
        {"\xff\xfe", "\"\\\\xff\\\\xfe\""},         // no UTF-8: shown as \xNN too
        {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},  // UTF-8 as it is
    };
    for (const printable_case &c : cases)
        EXPECT_EQ(shardfield::json_string(c.text), c.shown) << "for \"" << c.text << "\"";
}

}  // namespace
