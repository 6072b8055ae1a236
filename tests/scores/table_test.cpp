// The score table's rules and its file's text: the order of the entries, the names a
// player may have, and a text that holds exactly what the table holds or is known to be
// damaged, whatever was done to it.
#include "scores/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shardfield;

namespace {

// Exercises the table entirely in memory, with no file opened. Entries are built here and put in
// through insert_entry, encode_table turns a table into text, and decode_table has to give the
// same table back. The damage test starts from valid text and spoils it in one way after another.
// Names, replay names and times are tried on their own, since a line of the file is made of them.
// Several outputs are given a marker value before the call, so that a test can tell a result that
// was written from one left alone. Each test builds its own tables, and the text tests share just
// the constant two_entries.
table_entry entry(int32_t score, int64_t ended, std::string name = "ALICE",
                  std::string replay = "")
{
    table_entry e;
    e.score = score;
    e.level = 3;
    e.ended = ended;
    e.seed = 77;
    e.replay = replay;
    // Without a replay both frames must be 0, because decode_table takes a line with frames but no
    // replay for damaged.
    e.first_frame = replay.empty() ? 0 : 100;
    e.last_frame = replay.empty() ? 0 : 900;
    e.name = name;
    return e;
}

// A file as the game writes it: two entries, one with its replay.
const std::string two_entries =
    "Shardfield score table\n"
    "1\n"
    "12340\t7\t2026-05-01T12:34:56Z\t4294967295\tshardfield-2026-05-01-123456.sfr\t1520\t20450\t"
    "new\tALICE SMITH\n"
    "500\t1\t1970-01-01T00:00:00Z\t0\t-\t0\t0\tcontinued\tB0B\n"
    "end\n";

TEST(ScoreTableText, TheFileHoldsEveryFieldAndComesBackTheSame)
{
    score_table table;
    ASSERT_EQ(decode_table(two_entries, table), table_text::table);
    ASSERT_EQ(table.count, 2);
    const table_entry &first = table.entries[0];
    EXPECT_EQ(first.score, 12340);
    EXPECT_EQ(first.level, 7);
    EXPECT_EQ(first.ended, 1777638896);
    // The largest 32-bit value, 4294967295, must survive; a seed of 4294967296 is among the
    // damages below.
    EXPECT_EQ(first.seed, 4294967295u);
    EXPECT_EQ(first.replay, "shardfield-2026-05-01-123456.sfr");
    EXPECT_EQ(first.first_frame, 1520u);
    EXPECT_EQ(first.last_frame, 20450u);
    EXPECT_FALSE(first.continued);
    EXPECT_EQ(first.name, "ALICE SMITH");
    EXPECT_TRUE(table.entries[1].continued);
    // The file writes "-" where there is no replay, so that the field is not empty; in memory that
    // is an empty string.
    EXPECT_EQ(table.entries[1].replay, "");
    // Compared as text and not only field by field, so a change in how anything is written shows
    // up here, even if the reader would accept it.
    EXPECT_EQ(encode_table(table), two_entries);

    // A full table at the edges of every field.
    score_table full;
    // Scores go down as i goes up, so the entries are inserted in the order they will stand in.
    // The times count back from the last second of the year 9999, and eleven letters with one
    // digit make a name of 12 characters, the longest allowed.
    for (int i = 0; i < table_size; ++i) {
        table_entry e = entry(INT32_MAX - i, 253402300799 - i, "ABCDEFGHIJK" + std::to_string(i % 10),
                              i % 2 ? "x.sfr" : "");
        e.level = INT32_MAX;
        e.seed = i % 3 == 0 ? 0 : UINT32_MAX;
        e.continued = i % 4 == 0;
        insert_entry(full, e);
    }
    const std::string text = encode_table(full);
    EXPECT_LE(text.size(), max_table_file_size);
    score_table back;
    ASSERT_EQ(decode_table(text, back), table_text::table);
    EXPECT_EQ(back.count, table_size);
    EXPECT_EQ(back.entries, full.entries);
    score_table empty;
    // A table with no entries is still a valid text, unlike a file of no bytes, which is damaged.
    ASSERT_EQ(decode_table(encode_table({}), empty), table_text::table);
    EXPECT_EQ(empty.count, 0);
}

// Anything the game never writes is damaged (and read as nothing), but a version number
// above the game's, which a later game wrote.
TEST(ScoreTableText, EveryKindOfDamageIsFound)
{
    const std::string head = "Shardfield score table\n1\n";
    // Ends with its own newline, while the lines given to the helper below do not, as it adds one.
    // That is why the case with a field too many cuts off the last character first.
    const std::string good = "9\t2\t2026-05-01T12:34:56Z\t5\ta.sfr\t3\t4\tnew\tX\n";
    const auto one = [&](const std::string &line) { return head + line + "\nend\n"; };
    struct damage {
        const char *what;
        std::string text;
    };
    // The one-line cases differ from a valid line in a single field, so a refusal can be put down
    // to that field. The case with a zero byte gives its length, since a string made from the bare
    // literal would stop at the zero and leave the valid name A.
    std::vector<damage> damages = {
        {"empty", ""},
        {"another first line", "Shardfield state file\n1\nend\n"},
        {"no version", "Shardfield score table\nend\n"},
        {"version 0", "Shardfield score table\n0\nend\n"},
        {"version with a zero in front", "Shardfield score table\n01\nend\n"},
        {"no end", head + good},
        {"cut in a line", head + good.substr(0, 20)},
        {"cut in the end line", head + good + "en"},
        {"more after the end", head + good + "end\nmore\n"},
        {"an empty line", head + "\n" + good + "end\n"},
        {"Windows line ends", "Shardfield score table\r\n1\r\nend\r\n"},
        {"score 0", one("0\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX")},
        {"negative score", one("-9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX")},
        {"score too large", one("2147483648\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX")},
        {"score with a zero in front", one("09\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX")},
        {"score with a plus", one("+9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX")},
        {"level 0", one("9\t0\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX")},
        {"no such day", one("9\t2\t2026-02-30T12:34:56Z\t5\t-\t0\t0\tnew\tX")},
        {"hour 24", one("9\t2\t2026-05-01T24:00:00Z\t5\t-\t0\t0\tnew\tX")},
        {"before 1970", one("9\t2\t1969-12-31T23:59:59Z\t5\t-\t0\t0\tnew\tX")},
        {"time without its zone", one("9\t2\t2026-05-01T12:34:56\t5\t-\t0\t0\tnew\tX")},
        {"seed too large", one("9\t2\t2026-05-01T12:34:56Z\t4294967296\t-\t0\t0\tnew\tX")},
        {"a replay in another folder", one("9\t2\t2026-05-01T12:34:56Z\t5\t../a.sfr\t3\t4\tnew\tX")},
        {"a replay by its whole path", one("9\t2\t2026-05-01T12:34:56Z\t5\t/tmp/a.sfr\t3\t4\tnew\tX")},
        {"a hidden replay", one("9\t2\t2026-05-01T12:34:56Z\t5\t.a.sfr\t3\t4\tnew\tX")},
        {"a replay of another kind", one("9\t2\t2026-05-01T12:34:56Z\t5\ta.txt\t3\t4\tnew\tX")},
        {"a replay at frame 0", one("9\t2\t2026-05-01T12:34:56Z\t5\ta.sfr\t0\t4\tnew\tX")},
        {"a game ending before it began", one("9\t2\t2026-05-01T12:34:56Z\t5\ta.sfr\t5\t4\tnew\tX")},
        {"frames without a replay", one("9\t2\t2026-05-01T12:34:56Z\t5\t-\t3\t4\tnew\tX")},
        {"begun otherwise", one("9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tNEW\tX")},
        {"a name in small letters", one("9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tx")},
        {"a name of two spaces", one("9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tA  B")},
        {"a name too long", one("9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tABCDEFGHIJKLM")},
        {"no name", one("9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\t")},
        {"a zero byte", one(std::string("9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tA\0B", 39))},
        {"a field too few", one("9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\tnew\tX")},
        {"a field too many", one(good.substr(0, good.size() - 1) + "\tY")},
        {"out of order", head + "9\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX\n" +
                             "10\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX\nend\n"},
        {"twice the same", head + good + good + "end\n"},
        {"larger than a table can be", head + std::string(5000, '9') + "\nend\n"},
    };
    // The scores run from 100 down to 90, in order and all different, so the number of entries is
    // the one thing wrong.
    std::string eleven = head;
    for (int i = 0; i < 11; ++i)
        eleven += std::to_string(100 - i) + "\t2\t2026-05-01T12:34:56Z\t5\t-\t0\t0\tnew\tX\n";
    damages.push_back({"eleven entries", eleven + "end\n"});
    // Every cut of a good file, but the whole of it.
    for (std::size_t size = 0; size < two_entries.size(); ++size)
        damages.push_back({"cut", two_entries.substr(0, size)});
    for (const damage &d : damages) {
        // The cuts all carry the same name, so the size is what tells which of them failed. The
        // longest cut lacks just the newline after "end", which makes that newline part of a whole
        // file.
        SCOPED_TRACE(std::string(d.what) + " (" + std::to_string(d.text.size()) + " bytes)");
        score_table table;
        table.count = 3;  // a reading that fails leaves nothing of its own in it
        EXPECT_EQ(decode_table(d.text, table), table_text::damaged);
        EXPECT_EQ(table.count, 3);
    }
    score_table later;
    // The version decides before the rest is looked at: this body holds no entry and no end line,
    // and the next text has no body at all. The difference matters to read_table, which may move a
    // damaged file aside but leaves a later game's file in place.
    EXPECT_EQ(decode_table("Shardfield score table\n2\nwhatever it holds\n", later),
              table_text::later_version);
    EXPECT_EQ(decode_table("Shardfield score table\n12345\n", later), table_text::later_version);
}

// Higher scores first; of two equal scores the game that ended first; the eleventh leaves.
TEST(ScoreTableRules, TheTenBestStayInTheirOrder)
{
    score_table table;
    table_entry left;
    // Begins as true so that the check after the first insertion proves insert_entry sets it to
    // false.
    bool one_left = true;
    EXPECT_TRUE(insert_entry(table, entry(500, 20), &left, &one_left));
    EXPECT_FALSE(one_left);
    EXPECT_TRUE(insert_entry(table, entry(500, 10)));  // the same score, ended earlier
    EXPECT_TRUE(insert_entry(table, entry(900, 30)));
    EXPECT_TRUE(insert_entry(table, entry(500, 10)));  // there already: not twice
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(table.entries[0].score, 900);
    EXPECT_EQ(table.entries[1].ended, 10);
    EXPECT_EQ(table.entries[2].ended, 20);
    // The loop ends because each new score is different and raises the count. With three entries
    // in and room for ten, it adds 1000 to 1600, all above 900, so the 500 that ended at 20 is
    // pushed to last place.
    for (int score = 1000; table.count < table_size; score += 100)
        insert_entry(table, entry(score, 40));
    EXPECT_EQ(table.entries[table_size - 1].ended, 20);

    EXPECT_FALSE(would_enter(table, entry(400, 1)));
    EXPECT_FALSE(insert_entry(table, entry(500, 21), &left, &one_left));  // ties go after
    EXPECT_FALSE(one_left);
    // An entry that is turned away is handed back through the same output as one pushed out;
    // one_left tells the two apart, being false here and true when an entry already in the table
    // had to go.
    EXPECT_EQ(left.ended, 21);
    // Asking must not change the table: the insertion after it still finds the entry that ended at
    // 20 and pushes it out.
    EXPECT_TRUE(would_enter(table, entry(500, 19)));
    EXPECT_TRUE(insert_entry(table, entry(500, 19), &left, &one_left));
    EXPECT_TRUE(one_left);
    EXPECT_EQ(left.ended, 20);
    EXPECT_EQ(table.count, table_size);
    EXPECT_EQ(table.entries[table_size - 1].ended, 19);

    table.entries[0].replay = "kept.sfr";
    EXPECT_TRUE(keeps_replay(table, "kept.sfr"));
    EXPECT_FALSE(keeps_replay(table, "other.sfr"));
    // The other entries have an empty replay name, so a plain comparison would find a match; an
    // empty name means no replay and must not count as kept.
    EXPECT_FALSE(keeps_replay(table, ""));
}

TEST(ScoreTableRules, ANameIsWhatTheFontDraws)
{
    const std::pair<const char *, const char *> names[] = {
        {"alice", "ALICE"}, {"Bob Smith", "BOB SMITH"}, {"R2D2", "R2D2"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL"}, {"a b c d e f", "A B C D E F"},
    };
    for (const auto &[text, made] : names) {
        std::string name;
        EXPECT_TRUE(make_name(text, name)) << text;
        EXPECT_EQ(name, made);
    }
    for (const char *bad : {"", " ", " A", "A ", "A  B", "ABCDEFGHIJKLM", "A-B", "A.B", "A\tB",
                            "\xc3\x89LODIE", "A\nB", "ÄB"}) {
        // A refused name must leave the caller's string as it was.
        std::string name = "KEPT";
        EXPECT_FALSE(make_name(bad, name)) << bad;
        EXPECT_EQ(name, "KEPT");
    }
    // A login is made to fit and not refused: characters the font lacks part the words, runs of
    // them become one space, and PLAYER stands in when nothing is left. The last case needs its
    // end trimmed after the cut, as the first 12 characters of "abcdefghijk lm" end in a space.
    const std::pair<const char *, const char *> logins[] = {
        {"alice", "ALICE"},       {"john.smith", "JOHN SMITH"},   {"_x__y_", "X Y"},
        {"\xc3\xa9lodie", "LODIE"}, {"", "PLAYER"},              {"._-", "PLAYER"},
        {"a234567890123456", "A23456789012"}, {"abcdefghijk lm", "ABCDEFGHIJK"},
    };
    for (const auto &[login, made] : logins)
        EXPECT_EQ(name_from_login(login), made) << login;
}

TEST(ScoreTableRules, AKeptReplayIsANameInItsFolder)
{
    for (const char *good : {"a.sfr", "shardfield-2026-05-01-123456-2.sfr", "A_b.c.sfr"})
        EXPECT_TRUE(is_replay_name(good)) << good;
    // The four characters of the ending bring this to one more than the longest name allowed.
    const std::string too_long = std::string(max_replay_name_length - 3, 'a') + ".sfr";
    // The name is read from the table's file and joined to the replays' folder, so a slash or a
    // leading dot must be refused or it could point outside that folder.
    for (const std::string &bad : {std::string(".sfr"), std::string(".a.sfr"), std::string("a/b.sfr"),
                                   std::string("../a.sfr"), std::string("a.sfr.txt"),
                                   std::string("a b.sfr"), std::string("a\n.sfr"), too_long})
        EXPECT_FALSE(is_replay_name(bad)) << bad;
}

TEST(ScoreTableRules, TimesAreWrittenInUtc)
{
    // Covers both ends of the range, second 0 and the last second with a four-digit year, and 29
    // February 2000, a leap day because 2000 divides by 400.
    const std::pair<int64_t, const char *> times[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1777638896, "2026-05-01T12:34:56Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const auto &[seconds, text] : times) {
        EXPECT_EQ(utc_text(seconds), text);
        // None of the times is -1, so even the case of 0 shows that parse_utc wrote its result.
        int64_t back = -1;
        EXPECT_TRUE(parse_utc(text, back));
        EXPECT_EQ(back, seconds);
    }
    int64_t unused = 0;
    // The last text has the right length, but a sign in place of a digit, which a lenient number
    // reader would take as the year 26. Second 60 is refused too, so leap seconds have no form
    // here.
    for (const char *bad : {"2001-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-05-01 12:34:56Z",
                            "2026-5-01T12:34:56Z", "2026-05-01T12:34:60Z", "+026-05-01T12:34:56Z"})
        EXPECT_FALSE(parse_utc(bad, unused)) << bad;
}

}  // namespace
