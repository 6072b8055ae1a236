#include "saved/state_file.h"

#include "play/world.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every fsync the code under test makes, noted before it is passed on: what was synced
// (its device and inode, and whether it was a folder) and which inode stood at
// fsync_watched at that moment (0: nothing). Defined here, it takes the C library's place
// in this test program.
struct fsync_call {
    dev_t device;
    ino_t inode;
    bool folder;
    ino_t watched;
};
std::vector<fsync_call> fsync_calls;
std::string fsync_watched;

extern "C" int fsync(int fd)
{
    struct stat info {}, watched {};
    if (::fstat(fd, &info) == 0) {
        const bool found = !fsync_watched.empty() && ::stat(fsync_watched.c_str(), &watched) == 0;
        fsync_calls.push_back(
            {info.st_dev, info.st_ino, S_ISDIR(info.st_mode), found ? watched.st_ino : 0});
    }
    return ::fdatasync(fd);
}

namespace {

using namespace shardfield;
namespace fs = std::filesystem;

const std::string version_message =
    "Shardfield state file format has been updated.\nOld game state is unreadable.  Sorry!\n";

// One saved value: the global it comes from, where it lies in the file and its width there.
struct saved_field {
    int32_t *value;
    std::size_t offset;
    int width;
    std::string name;
};

// The file layout, written out here on its own so that the code is checked against it.
std::vector<saved_field> saved_fields()
{
    std::vector<saved_field> fields;
    std::size_t offset = 33;
    auto add = [&](int32_t &value, int width, const std::string &name) {
        fields.push_back({&value, offset, width, name});
        offset += width;
    };
    add(play::game_pending, 1, "game_pending");
    add(play::lives, 1, "lives");
    add(play::level, 1, "level");
    add(play::player_alive, 1, "player_alive");
    add(play::player_die_timer, 1, "player_die_timer");
    add(play::score, 4, "score");
    add(play::high, 4, "high");
    add(play::x, 4, "x");
    add(play::y, 4, "y");
    add(play::xm, 4, "xm");
    add(play::ym, 4, "ym");
    add(play::angle, 4, "angle");
    for (int i = 0; i < play::max_bullets; ++i) {
        play::bullet_type &b = play::bullets[i];
        const std::string n = "bullets[" + std::to_string(i) + "].";
        add(b.timer, 4, n + "timer");
        add(b.x, 4, n + "x");
        add(b.y, 4, n + "y");
        add(b.xm, 4, n + "xm");
        add(b.ym, 4, n + "ym");
    }
    for (int i = 0; i < play::max_asteroids; ++i) {
        play::asteroid_type &a = play::asteroids[i];
        const std::string n = "asteroids[" + std::to_string(i) + "].";
        add(a.alive, 4, n + "alive");
        add(a.size, 4, n + "size");
        add(a.x, 4, n + "x");
        add(a.y, 4, n + "y");
        add(a.xm, 4, n + "xm");
        add(a.ym, 4, n + "ym");
        add(a.angle, 4, n + "angle");
        add(a.angle_m, 4, n + "angle_m");
        for (int k = 0; k < render::asteroid_vertices; ++k) {
            add(a.shape[k].radius, 4, n + "shape[" + std::to_string(k) + "].radius");
            add(a.shape[k].angle, 4, n + "shape[" + std::to_string(k) + "].angle");
        }
    }
    for (int i = 0; i < play::max_bits; ++i) {
        play::bit_type &b = play::bits[i];
        const std::string n = "bits[" + std::to_string(i) + "].";
        add(b.timer, 4, n + "timer");
        add(b.x, 4, n + "x");
        add(b.y, 4, n + "y");
        add(b.xm, 4, n + "xm");
        add(b.ym, 4, n + "ym");
    }
    EXPECT_EQ(offset, 2766u);
    return fields;
}

std::vector<int32_t> snapshot()
{
    std::vector<int32_t> values;
    for (const saved_field &f : saved_fields())
        values.push_back(*f.value);
    return values;
}

void expect_world(const std::vector<int32_t> &expected)
{
    const std::vector<saved_field> fields = saved_fields();
    ASSERT_EQ(fields.size(), expected.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(*fields[i].value, expected[i]) << fields[i].name;
}

void clear_world()
{
    for (const saved_field &f : saved_fields())
        *f.value = 0;
}

// Every field different from every other, with all four bytes of the wide ones in use and
// negative values among them; the one-byte fields within 0..255.
void fill_distinct()
{
    uint32_t i = 0;
    for (const saved_field &f : saved_fields()) {
        ++i;
        *f.value = f.width == 1 ? static_cast<int32_t>((i * 41 + 7) & 0xff)
                                : static_cast<int32_t>(0x9e3779b9u * (i + 1000));
    }
}

// Flips every bit of every field, so that no byte of the world matches what it was.
void invert_world()
{
    for (const saved_field &f : saved_fields())
        *f.value = ~*f.value;
}

bool pools_are_empty()
{
    for (const play::bullet_type &b : play::bullets)
        if (b.timer || b.x || b.y || b.xm || b.ym)
            return false;
    for (const play::asteroid_type &a : play::asteroids) {
        if (a.alive || a.size || a.x || a.y || a.xm || a.ym || a.angle || a.angle_m)
            return false;
        for (const render::shape_type &v : a.shape)
            if (v.radius || v.angle)
                return false;
    }
    for (const play::bit_type &b : play::bits)
        if (b.timer || b.x || b.y || b.xm || b.ym)
            return false;
    return true;
}

// A game in the middle of level 4, as the game itself leaves it between two frames.
void set_sound_game()
{
    clear_world();
    play::game_pending = 1;
    play::lives = 3;
    play::level = 4;
    play::player_alive = 1;
    play::player_die_timer = 0;
    play::score = 12345;
    play::high = 67890;
    play::x = 3857;
    play::y = 2171;
    play::xm = -37;
    play::ym = 12;
    play::angle = 58;
    play::bullets[0] = {50, 240, 136, 5, -3};
    play::bullets[1] = {0, 17, 200, -4, 2};  // just hit something
    play::bullets[2] = {-1, 400, 3, 1, 5};   // spent
    play::asteroids[0] = {1, 4, 10, 200, -3, 8, 123, -2,
                          {{{0, 5}, {1, 99}, {2, 120}, {0, 190}, {1, 260}, {2, 339}}}};
    play::asteroids[1] = {1, 1, 479, 0, 1, -9, 0, 2,
                          {{{2, 39}, {0, 60}, {1, 140}, {2, 219}, {0, 240}, {1, 300}}}};
    play::asteroids[2] = {0, 2, 300, 100, 2, 4, 200, 1,  // shot: leftovers of its life
                          {{{1, 10}, {1, 70}, {1, 130}, {1, 190}, {1, 250}, {1, 310}}}};
    play::bits[0] = {9, 100, 50, 3, -2};
    play::bits[1] = {16, 0, 271, -8, 7};
    play::bits[2] = {0, 470, 12, 6, 6};
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh home directory for every test; the world starts cleared.
class StateFileTest : public ::testing::Test {
public:
    void SetUp() override
    {
        if (const char *home = std::getenv("HOME"))
            old_home = home;
        char pattern[] = "/tmp/shardfield-state-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        clear_world();
        state_path.clear();
        state_save_rule = save_rule::whole;
    }

    void TearDown() override
    {
        if (old_home)
            setenv("HOME", old_home->c_str(), 1);
        else
            unsetenv("HOME");
        clear_world();
        state_path.clear();
        state_save_rule = save_rule::whole;
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    std::string file() const { return home + "/.shardfield-state"; }

    // save_state as main calls it, with the path load_state would build.
    void save() { state_path = file(); save_state(); }

    std::string load_capturing_stderr()
    {
        testing::internal::CaptureStderr();
        load_state();
        return testing::internal::GetCapturedStderr();
    }

    std::string dropped_warning() const
    {
        return "Warning: the saved game in " + file() +
               " is damaged and has been dropped; the scores are kept.\n";
    }

    std::optional<std::string> old_home;
    std::string home;
};

TEST_F(StateFileTest, EveryFieldLiesAtItsOffsetLittleEndianAndRoundTrips)
{
    fill_distinct();
    const std::vector<int32_t> saved = snapshot();
    save();

    const std::string bytes = read_file(file());
    ASSERT_EQ(bytes.size(), 2766u);
    EXPECT_EQ(bytes.substr(0, 33), "Shardfield State File\n2001.12.01\n");
    for (const saved_field &f : saved_fields()) {
        const auto bits = static_cast<uint32_t>(*f.value);
        for (int k = 0; k < f.width; ++k)
            EXPECT_EQ(static_cast<unsigned char>(bytes[f.offset + k]),
                      (bits >> (8 * k)) & 0xff)
                << f.name << " byte " << k;
    }
    EXPECT_EQ(folder_entries(home), std::vector<std::string>{".shardfield-state"});

    clear_world();
    ASSERT_EQ(read_state_file(file()), state_read::whole);
    expect_world(saved);
}

TEST_F(StateFileTest, KnownStateGivesKnownBytes)
{
    play::game_pending = 1;
    play::lives = 7;
    play::score = 0x12345678;
    play::high = -2;
    play::angle = 90;
    play::bullets[0].timer = 50;
    play::asteroids[19].shape[5].angle = 0x01020304;
    play::bits[49].ym = -0x10000;
    save();

    const std::string bytes = read_file(file());
    ASSERT_EQ(bytes.size(), 2766u);
    auto at = [&](std::size_t offset, std::size_t count) { return bytes.substr(offset, count); };
    EXPECT_EQ(at(33, 5), std::string("\x01\x07\x00\x00\x00", 5));
    EXPECT_EQ(at(38, 4), "\x78\x56\x34\x12");
    EXPECT_EQ(at(42, 4), "\xfe\xff\xff\xff");
    EXPECT_EQ(at(62, 4), std::string("\x5a\x00\x00\x00", 4));
    EXPECT_EQ(at(66, 4), std::string("\x32\x00\x00\x00", 4));
    EXPECT_EQ(at(1762, 4), "\x04\x03\x02\x01");  // the last word of the last asteroid
    EXPECT_EQ(at(2762, 4), std::string("\x00\x00\xff\xff", 4));
}

TEST_F(StateFileTest, OneByteFieldsComeBackAsTheirLow8Bits)
{
    set_sound_game();
    play::lives = -1;
    play::player_die_timer = 0x1234;
    play::game_pending = 511;
    save();
    clear_world();
    ASSERT_EQ(read_state_file(file()), state_read::whole);
    EXPECT_EQ(play::lives, 255);
    EXPECT_EQ(play::player_die_timer, 0x34);
    EXPECT_EQ(play::game_pending, 255);
}

// A long game passes level 255 or 255 lives; the byte keeps 255, and the game goes on
// from there at the next start instead of being dropped as damaged.
TEST_F(StateFileTest, LevelAndLivesPast255ResumeAt255)
{
    struct count_case {
        int32_t level, lives, level_back, lives_back;
    };
    const count_case cases[] = {
        {255, 255, 255, 255}, {256, 3, 255, 3}, {4, 256, 4, 255}, {1000, 999, 255, 255},
        {max_level, max_lives, 255, 255},
    };
    for (const count_case &c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", lives " + std::to_string(c.lives));
        set_sound_game();
        play::level = c.level;
        play::lives = c.lives;
        save();
        clear_world();
        EXPECT_EQ(load_capturing_stderr(), "");
        EXPECT_EQ(play::game_pending, 1);
        EXPECT_EQ(play::level, c.level_back);
        EXPECT_EQ(play::lives, c.lives_back);
        EXPECT_EQ(play::score, 12345);
    }
}

TEST_F(StateFileTest, SaveReplacesTheOldFileAndKeepsItsPermissions)
{
    write_file(file(), std::string(5000, 'x'));
    ASSERT_EQ(chmod(file().c_str(), 0604), 0);
    set_sound_game();
    save();
    EXPECT_EQ(read_file(file()).size(), 2766u);
    struct stat info;
    ASSERT_EQ(stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(folder_entries(home), std::vector<std::string>{".shardfield-state"});
}

// Only the read and write bits of the old file pass to the new one, wherever the old one
// is (a symbolic link is followed); without an old file the umask decides. The owner's
// read and write bits are always set, so that no save makes the next start lose the file.
TEST_F(StateFileTest, NewFileKeepsTheReadAndWriteBitsAndAlwaysTheOwners)
{
    constexpr int no_old_file = -1;
    struct mode_case {
        const char *name;
        int old_mode;
        bool through_link;
        mode_t umask_bits;
        mode_t expected;
    };
    const mode_case cases[] = {
        {"set-id and execute bits dropped", 04777, false, 022, 0666},
        {"through a link to a set-id file", 04777, true, 022, 0666},
        {"group execute dropped", 0750, false, 022, 0640},
        {"private file stays private", 0600, false, 0, 0600},
        {"no bits at all", 0000, false, 022, 0600},
        {"through a link to a file with no bits", 0000, true, 022, 0600},
        {"read-only for everyone", 0444, false, 022, 0644},
        {"group only", 0060, false, 022, 0660},
        {"new file under umask 022", no_old_file, false, 022, 0644},
        {"new file under umask 077", no_old_file, false, 077, 0600},
        {"new file under umask 0777", no_old_file, false, 0777, 0600},
        {"new file under umask 0266", no_old_file, false, 0266, 0600},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file());
        const std::string target = home + "/elsewhere";
        fs::remove(target);
        if (c.old_mode != no_old_file) {
            const std::string old_path = c.through_link ? target : file();
            write_file(old_path, "old");
            ASSERT_EQ(chmod(old_path.c_str(), static_cast<mode_t>(c.old_mode)), 0);
            if (c.through_link)
                fs::create_symlink(target, file());
        }
        const mode_t before = umask(c.umask_bits);
        set_sound_game();
        save();
        umask(before);
        struct stat info;
        ASSERT_EQ(lstat(file().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, c.expected);
    }
}

// The save is on disk before the rename, and the rename is made durable by syncing the
// folder once the new file is in place.
TEST_F(StateFileTest, SaveSyncsTheFileThenTheFolder)
{
    set_sound_game();
    fsync_calls.clear();
    fsync_watched = file();
    save();
    fsync_watched.clear();
    struct stat folder, saved;
    ASSERT_EQ(stat(home.c_str(), &folder), 0);
    ASSERT_EQ(stat(file().c_str(), &saved), 0);
    ASSERT_EQ(fsync_calls.size(), 2u);
    EXPECT_FALSE(fsync_calls[0].folder);
    EXPECT_EQ(fsync_calls[0].inode, saved.st_ino);
    EXPECT_EQ(fsync_calls[0].device, saved.st_dev);
    EXPECT_EQ(fsync_calls[0].watched, 0u) << "synced after the rename";
    EXPECT_TRUE(fsync_calls[1].folder);
    EXPECT_EQ(fsync_calls[1].inode, folder.st_ino);
    EXPECT_EQ(fsync_calls[1].device, folder.st_dev);
    EXPECT_EQ(fsync_calls[1].watched, saved.st_ino) << "folder synced before the rename";
}

TEST_F(StateFileTest, MissingOrUnreadableFileLoadsNothingQuietly)
{
    for (const bool directory : {false, true}) {
        SCOPED_TRACE(directory ? "a directory in its place" : "no file");
        if (directory)
            fs::create_directory(file());
        play::score = 5;
        play::high = 6;
        play::game_pending = 1;
        play::level = 9;
        EXPECT_EQ(load_capturing_stderr(), "");
        EXPECT_EQ(state_path, file());
        EXPECT_EQ(play::score, 0);
        EXPECT_EQ(play::high, 0);
        EXPECT_EQ(play::game_pending, 0);
        EXPECT_EQ(play::level, 9);
    }
}

// Only the second line read decides; the first is never compared, and lines are read in
// pieces of at most 255 characters.
TEST_F(StateFileTest, VersionLineDecidesWhetherTheGameIsRead)
{
    fill_distinct();
    const std::vector<int32_t> in_file = snapshot();
    save();
    const std::string body = read_file(file()).substr(33);
    const std::string header = "Shardfield State File\n";

    struct version_case {
        const char *name;
        std::string contents;
        bool read;
    };
    const version_case cases[] = {
        {"any header text", "Some other game\n2001.12.01\n" + body, true},
        {"empty header line", "\n2001.12.01\n" + body, true},
        {"254 character first line", std::string(254, 'A') + "\n2001.12.01\n" + body, true},
        {"255 character first line", std::string(255, 'A') + "\n2001.12.01\n" + body, false},
        {"version inside a long first line", std::string(255, 'A') + "2001.12.01\n" + body, true},
        {"other version", header + "2001.12.02\n" + body, false},
        {"version with a carriage return", header + "2001.12.01\r\n" + body, false},
        {"empty file", "", false},
        {"header only", header, false},
        {"version without newline", header + "2001.12.01", false},
        {"long first line", std::string(254, 'A') + "2001.12.01\n2001.12.01\n" + body, false},
        {"300 character first line", std::string(300, 'A') + "\n2001.12.01\n" + body, false},
    };
    for (const version_case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(file(), c.contents);
        fill_distinct();
        invert_world();
        const std::vector<int32_t> before = snapshot();
        testing::internal::CaptureStderr();
        const state_read read = read_state_file(file());
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, c.read ? state_read::whole : state_read::nothing);
        EXPECT_EQ(errors, c.read ? "" : version_message);
        expect_world(c.read ? in_file : before);
    }
}

TEST_F(StateFileTest, OtherVersionClearsTheScoresAndIsReplacedAtExit)
{
    write_file(file(), "Shardfield State File\n1999.01.01\n" + std::string(2733, '\x01'));
    set_sound_game();
    EXPECT_EQ(load_capturing_stderr(), version_message);
    EXPECT_EQ(play::score, 0);
    EXPECT_EQ(play::high, 0);
    EXPECT_EQ(play::game_pending, 0);
    EXPECT_EQ(play::lives, 3);  // nothing else is touched

    save_state();
    EXPECT_EQ(read_file(file()).substr(0, 33), "Shardfield State File\n2001.12.01\n");
    EXPECT_EQ(read_file(file()).size(), 2766u);
}

// The raw read of a file cut short: one-byte fields past the end read as -1, four-byte
// fields are taken only when all their bytes are there, and the read says it was short.
TEST_F(StateFileTest, ShortFileReadsOnlyWholeFields)
{
    const std::size_t cuts[] = {33, 35, 40, 69, 416, 1770, 2765};
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("file cut to " + std::to_string(cut) + " bytes");
        fill_distinct();
        const std::vector<int32_t> in_file = snapshot();
        save();
        fs::resize_file(file(), cut);
        invert_world();
        const std::vector<int32_t> before = snapshot();

        ASSERT_EQ(read_state_file(file()), state_read::wrong_length);
        const std::vector<saved_field> fields = saved_fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const saved_field &f = fields[i];
            const bool whole = f.offset + f.width <= cut;
            const int32_t expected = whole ? in_file[i] : f.width == 1 ? -1 : before[i];
            EXPECT_EQ(*f.value, expected) << f.name;
        }
    }
}

// Every cut point of a pending save: a cut inside the header lines meets the version
// message, any other the damage warning; the game is never offered, and a score survives
// only when all four of its bytes were in the file.
TEST_F(StateFileTest, EveryCutOfAPendingSaveDropsTheGame)
{
    set_sound_game();
    save();
    const std::string whole = read_file(file());
    ASSERT_EQ(whole.size(), 2766u);
    for (std::size_t cut = 0; cut < whole.size() && !HasFailure(); ++cut) {
        SCOPED_TRACE("file cut to " + std::to_string(cut) + " bytes");
        write_file(file(), whole.substr(0, cut));
        clear_world();  // as at start-up
        EXPECT_EQ(load_capturing_stderr(), cut < 33 ? version_message : dropped_warning());
        EXPECT_EQ(play::game_pending, 0);
        EXPECT_TRUE(pools_are_empty());
        EXPECT_EQ(play::score, cut >= 42 ? 12345 : 0);
        EXPECT_EQ(play::high, cut >= 46 ? 67890 : 0);
    }
}

// A file that goes on past its end is damaged too; what it holds in its place is read.
TEST_F(StateFileTest, LongerFileDropsTheGameAndKeepsTheScores)
{
    set_sound_game();
    save();
    const std::string whole = read_file(file());
    for (const std::size_t extra : {std::size_t{1}, std::size_t{1} << 20}) {
        SCOPED_TRACE(std::to_string(extra) + " bytes too many");
        write_file(file(), whole + std::string(extra, '\0'));
        set_sound_game();
        const std::vector<int32_t> in_file = snapshot();
        clear_world();
        ASSERT_EQ(read_state_file(file()), state_read::wrong_length);
        expect_world(in_file);

        clear_world();
        EXPECT_EQ(load_capturing_stderr(), dropped_warning());
        EXPECT_EQ(play::game_pending, 0);
        EXPECT_TRUE(pools_are_empty());
        EXPECT_EQ(play::score, 12345);
        EXPECT_EQ(play::high, 67890);
    }
}

TEST_F(StateFileTest, FileEndingAfterTheVersionLine)
{
    write_file(file(), "Shardfield State File\n2001.12.01\n");
    fill_distinct();
    const std::vector<int32_t> before = snapshot();
    ASSERT_EQ(read_state_file(file()), state_read::wrong_length);
    const std::vector<saved_field> fields = saved_fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(*fields[i].value, fields[i].width == 1 ? -1 : before[i]) << fields[i].name;
    EXPECT_FALSE(saved_game_is_sound());  // game_pending -1

    // Loaded for real, the scores are cleared first and the -1 flags drop the game.
    set_sound_game();
    EXPECT_EQ(load_capturing_stderr(), dropped_warning());
    EXPECT_EQ(play::game_pending, 0);
    EXPECT_EQ(play::score, 0);
    EXPECT_EQ(play::high, 0);
    EXPECT_TRUE(pools_are_empty());
    EXPECT_TRUE(saved_game_is_sound());
}

// States the game reaches, at the edges of what it can produce: each must survive a save
// and a load unchanged, without a word on standard error.
TEST_F(StateFileTest, GamesTheGameCanProduceAreKept)
{
    struct sound_case {
        const char *name;
        std::function<void()> change;
    };
    const sound_case cases[] = {
        {"a game in progress", [] {}},
        {"a first run that never played", [] { clear_world(); }},
        {"after game over",
         [] {
             play::game_pending = 0;
             play::player_alive = 0;
             play::lives = 0;
             play::player_die_timer = 0;
         }},
        {"game-over countdown left with the game pending",
         [] {
             play::player_alive = 0;
             play::lives = 0;
             play::player_die_timer = 100;
         }},
        {"respawn refused while the centre is busy",
         [] {
             play::player_alive = 0;
             play::player_die_timer = 0;
             play::xm = 5000;  // still drifting
         }},
        // Play has no top speed: weeks of unbroken thrust reach any speed.
        {"ship at the far edges at top speed",
         [] {
             play::x = 7679;
             play::y = 4351;
             play::angle = 359;
             play::xm = INT_MAX;
             play::ym = INT_MIN;
         }},
        {"bullets at the ends of their lives and speeds",
         [] {
             play::bullets[0] = {50, 479, 271, INT_MAX, -INT_MAX};
             play::bullets[1] = {-1, 0, 0, -INT_MAX, INT_MAX};
             play::bullets[3] = {0, 479, 0, 0, 0};
         }},
        {"asteroids at the ends of their ranges",
         [] {
             play::asteroids[5] = {1, 4, 479, 271, INT_MAX, -INT_MAX,
                                   359, -3,
                                   {{{2, 39}, {2, 99}, {2, 159}, {2, 219}, {2, 279}, {2, 339}}}};
             play::asteroids[19] = {1, 1, 0, 0, -1, 0, 0, 2,
                                    {{{0, 0}, {0, 60}, {0, 120}, {0, 180}, {0, 240}, {0, 300}}}};
         }},
        {"free asteroid slot with any leftovers",
         [] {
             play::asteroids[7] = {0, 0, INT_MIN, INT_MAX, INT_MAX, INT_MIN, -1, 99,
                                   {{{-5, -5}, {7, 1000}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}};
         }},
        {"free debris slots with any leftovers",
         [] {
             play::bits[10] = {0, INT_MIN, INT_MAX, INT_MIN, INT_MAX};
             play::bits[11] = {-7, 9999, -9999, 0, 0};
         }},
        {"debris where a spray starts, at top speed",
         [] {
             play::bits[20] = {16, -40, -40, INT_MAX, -INT_MAX};
             play::bits[21] = {1, 519, 311, -INT_MAX, INT_MAX};
         }},
        {"nothing pending: ship, level and score wait for a new game",
         [] {
             play::game_pending = 0;
             play::level = 0;
             play::lives = 255;
             play::player_die_timer = 200;
             play::x = -1;
             play::angle = 1000;
             play::xm = INT_MIN;
             play::score = INT_MAX;
         }},
        {"any high score", [] { play::high = INT_MIN; }},
        {"largest score", [] { play::score = max_score; }},
        {"level and lives at the most a byte holds",
         [] {
             play::level = 255;
             play::lives = 255;
         }},
    };
    for (const sound_case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file());  // each a first save: a save keeps the higher high score on disk
        set_sound_game();
        c.change();
        const std::vector<int32_t> saved = snapshot();
        EXPECT_TRUE(saved_game_is_sound());
        save();
        clear_world();
        EXPECT_EQ(load_capturing_stderr(), "");
        expect_world(saved);
    }
}

struct damage_case {
    const char *name;
    std::function<void()> change;
};

// Values the game never produces and that could index a table, divide by zero or overflow.
const damage_case damaged_games[] = {
    {"game_pending 2", [] { play::game_pending = 2; }},
    {"player_alive 2", [] { play::player_alive = 2; }},
    {"player_die_timer 101", [] { play::player_die_timer = 101; }},
    {"live ship with no life left", [] { play::lives = 0; }},
    {"live ship with its die timer running", [] { play::player_die_timer = 30; }},
    {"level 0", [] { play::level = 0; }},
    {"negative score", [] { play::score = -1; }},
    {"ship x 7680", [] { play::x = 7680; }},
    {"ship x -1", [] { play::x = -1; }},
    {"ship y 4352", [] { play::y = 4352; }},
    {"ship angle 360", [] { play::angle = 360; }},
    {"ship angle -8", [] { play::angle = -8; }},
    {"bullet timer 51", [] { play::bullets[0].timer = 51; }},
    {"bullet timer -2", [] { play::bullets[4].timer = -2; }},
    {"bullet x 480", [] { play::bullets[0].x = 480; }},
    {"bullet y -1", [] { play::bullets[1].y = -1; }},
    {"spent bullet far away", [] { play::bullets[2].x = INT_MAX; }},
    {"asteroid alive 2", [] { play::asteroids[2].alive = 2; }},
    {"asteroid alive -1", [] { play::asteroids[2].alive = -1; }},
    {"asteroid size 0", [] { play::asteroids[0].size = 0; }},
    {"asteroid size -1", [] { play::asteroids[0].size = -1; }},
    {"asteroid size 5", [] { play::asteroids[1].size = 5; }},
    {"asteroid x 480", [] { play::asteroids[1].x = 480; }},
    {"asteroid y -1", [] { play::asteroids[1].y = -1; }},
    {"asteroid angle 360", [] { play::asteroids[0].angle = 360; }},
    {"asteroid angle -1", [] { play::asteroids[0].angle = -1; }},
    {"asteroid spin 3", [] { play::asteroids[0].angle_m = 3; }},
    {"asteroid spin -4", [] { play::asteroids[0].angle_m = -4; }},
    {"vertex inset 3", [] { play::asteroids[1].shape[3].radius = 3; }},
    {"vertex inset -1", [] { play::asteroids[1].shape[0].radius = -1; }},
    {"vertex angle below its sector", [] { play::asteroids[0].shape[1].angle = 59; }},
    {"vertex angle past its sector", [] { play::asteroids[0].shape[5].angle = 340; }},
    {"negative vertex angle", [] { play::asteroids[0].shape[0].angle = -1; }},
    {"debris timer 17", [] { play::bits[3].timer = 17; }},
    {"debris far right", [] { play::bits[0].x = 520; }},
    {"debris far above", [] { play::bits[1].y = -41; }},
};

TEST_F(StateFileTest, DamagedGameIsDroppedAndTheScoresKept)
{
    for (const damage_case &c : damaged_games) {
        SCOPED_TRACE(c.name);
        set_sound_game();
        c.change();
        const int32_t score = play::score;
        EXPECT_FALSE(saved_game_is_sound());
        save();
        clear_world();
        EXPECT_EQ(load_capturing_stderr(), dropped_warning());
        EXPECT_EQ(play::game_pending, 0);
        EXPECT_TRUE(pools_are_empty());
        EXPECT_EQ(play::score, score);
        EXPECT_EQ(play::high, 67890);
        EXPECT_TRUE(saved_game_is_sound());
    }
}

// Values a one-byte field of the file cannot carry, met in a running game.
TEST_F(StateFileTest, CheckRejectsAbsurdCountsAndLevels)
{
    const damage_case cases[] = {
        {"negative lives", [] { play::lives = -1; }},
        {"absurd lives", [] { play::lives = max_lives + 1; }},
        {"absurd level", [] { play::level = max_level + 1; }},
        {"negative die timer", [] { play::player_die_timer = -1; }},
    };
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.name);
        set_sound_game();
        c.change();
        EXPECT_FALSE(saved_game_is_sound());
    }
    set_sound_game();
    play::lives = max_lives;
    play::level = max_level;
    EXPECT_TRUE(saved_game_is_sound());
}

// What a child process wrote on standard error, and its exit status (-1 when a signal
// ended it).
struct child_run {
    std::string errors;
    int status = -1;
};

// Runs body in a child process, so that limits and users set for it stay there. The child
// must come back from body within a few seconds: neither a signal nor a blocking open may
// end or hold it. Its exit status is body's result.
child_run in_child(const std::function<int()> &body)
{
    char pattern[] = "/tmp/shardfield-stderr-XXXXXX";
    const int err_fd = mkstemp(pattern);
    EXPECT_GE(err_fd, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        dup2(err_fd, STDERR_FILENO);
        const int status = body();
        std::fflush(stderr);
        _exit(status);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << strsignal(WTERMSIG(status));
    close(err_fd);
    child_run run{read_file(pattern), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    unlink(pattern);
    return run;
}

// save_state in a child process, under a file-size limit when one is given; what it wrote
// on standard error.
std::string save_in_child(rlim_t file_size_limit = RLIM_INFINITY)
{
    const child_run run = in_child([&] {
        if (file_size_limit != RLIM_INFINITY) {
            const rlimit limit{file_size_limit, file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        save_state();
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    return run.errors;
}

// A failed save keeps the old file byte for byte, leaves no temporary file, names the
// file the failing call was about (the fresh temporary file until the rename, the state
// file in the rename) and says that nothing was saved.
TEST_F(StateFileTest, FailedSaveLeavesTheOldFileAndSaysWhy)
{
    enum class names { temporary_file, state_file };
    struct failure_case {
        const char *name;
        std::function<void(StateFileTest &)> prepare;
        int error;
        names named;
        bool old_file;
        rlim_t file_size_limit;
    };
    const failure_case cases[] = {
        // No SIGXFSZ handling here: the save itself must keep the signal from ending it.
        {"file-size limit part-way", [](StateFileTest &) {}, EFBIG, names::temporary_file, true,
         1000},
        {"state file is a directory",
         [](StateFileTest &t) { fs::create_directory(t.file()); }, EISDIR, names::state_file,
         false, RLIM_INFINITY},
        {"home below a plain file",
         [](StateFileTest &t) {
             write_file(t.home + "/plain", "not a directory");
             t.home += "/plain/home";
         },
         ENOTDIR, names::temporary_file, false, RLIM_INFINITY},
    };
    const std::string base_home = home;
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.name);
        home = base_home + "/" + std::to_string(&c - cases);
        fs::create_directory(home);
        std::string old_bytes;
        if (c.old_file) {
            set_sound_game();
            save();
            old_bytes = read_file(file());
            ASSERT_EQ(old_bytes.size(), 2766u);
        }
        c.prepare(*this);
        state_path = file();
        fill_distinct();
        const std::string errors = save_in_child(c.file_size_limit);
        const std::string reason = std::string(": ") + std::strerror(c.error) + "\n" +
                                   (c.old_file ? "Warning: the game and the scores were not"
                                                 " saved; " + file() + " is kept as it was.\n"
                                               : "Warning: the game and the scores were not"
                                                 " saved.\n");
        if (c.named == names::state_file)
            EXPECT_EQ(errors, file() + reason);
        else
            EXPECT_TRUE(names_temporary_file(errors, file(), reason)) << errors;
        if (c.old_file)
            EXPECT_EQ(read_file(file()), old_bytes);
        else
            EXPECT_FALSE(fs::is_regular_file(file()));
        if (fs::is_directory(home)) {
            for (const std::string &name : folder_entries(home))
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        }
    }
    home = base_home;
}

// Whatever stands at a name a save might once have used is never opened: a hard link to
// another file is not written through, a FIFO does not hold the save up, and a stale
// temporary file from a crash stops nothing.
TEST_F(StateFileTest, NothingPlantedBesideTheFileIsOpened)
{
    const std::string secret = home + "/secret";
    write_file(secret, "secret");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string planted[] = {file() + ".tmp", file() + ".tmp-AAAAAA"};
    struct plant_case {
        const char *name;
        std::function<void(const std::string &)> plant;
        nlink_t secret_links;
    };
    const plant_case cases[] = {
        {"a hard link", [&](const std::string &at) { fs::create_hard_link(secret, at); }, 3},
        {"a FIFO", [](const std::string &at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, 1},
        {"a symbolic link", [&](const std::string &at) { fs::create_symlink(secret, at); }, 1},
        {"a directory", [](const std::string &at) { fs::create_directory(at); }, 1},
        {"a stale file", [](const std::string &at) { write_file(at, "half a save"); }, 1},
    };
    for (const plant_case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &at : planted)
            c.plant(at);
        set_sound_game();
        const std::vector<int32_t> saved = snapshot();
        state_path = file();
        EXPECT_EQ(save_in_child(), "");
        EXPECT_EQ(read_file(secret), "secret");
        struct stat info;
        ASSERT_EQ(stat(secret.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_nlink, c.secret_links);
        clear_world();
        EXPECT_EQ(load_capturing_stderr(), "");
        expect_world(saved);
        for (const std::string &at : planted)
            fs::remove(at);
        fs::remove(file());
    }
}

TEST_F(StateFileTest, HomeOfAnyLengthWorks)
{
    home += "/" + std::string(200, 'h') + "/" + std::string(200, 'o');
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    set_sound_game();
    const std::vector<int32_t> saved = snapshot();
    save();
    clear_world();
    EXPECT_EQ(load_capturing_stderr(), "");
    EXPECT_EQ(state_path, file());
    EXPECT_GT(state_path.size(), 400u);
    expect_world(saved);
}

TEST_F(StateFileTest, HomeUnsetOrEmptyFallsBackToThePasswordEntry)
{
    const passwd *entry = getpwuid(getuid());
    if (!entry)
        GTEST_SKIP() << "this user has no password entry";
    const std::string expected = std::string(entry->pw_dir) + "/.shardfield-state";
    unsetenv("HOME");
    EXPECT_EQ(home_state_path(), expected);
    setenv("HOME", "", 1);
    EXPECT_EQ(home_state_path(), expected);
    setenv("HOME", "/somewhere", 1);
    EXPECT_EQ(home_state_path(), "/somewhere/.shardfield-state");
}

// Without HOME and without a password entry there is no file: one warning, then load and
// save do nothing. Only root can become a user without an entry.
TEST_F(StateFileTest, NoHomeAtAllRunsWithoutAStateFile)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to switch to a user without a password entry";
    uid_t stranger = 54321;
    while (getpwuid(stranger))
        ++stranger;
    char pattern[] = "/tmp/shardfield-stderr-XXXXXX";
    const int err_fd = mkstemp(pattern);
    ASSERT_GE(err_fd, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err_fd, STDERR_FILENO);
        unsetenv("HOME");
        if (setgid(stranger) != 0 || setuid(stranger) != 0)
            _exit(2);
        play::score = 5;
        load_state();
        save_state();
        std::fflush(stderr);
        _exit(state_path.empty() && play::score == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(err_fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(pattern),
              "Warning: no home directory (HOME is unset and there is no password entry);"
              " the game state is neither loaded nor saved.\n");
    unlink(pattern);
}

// A file that is there but cannot be read (no permission, an I/O error, no descriptor
// left) is reported with its reason and left exactly as it is: the run saves nothing, and
// says so at exit. The user without privileges is the unprivileged "nobody" (root reads
// any file).
TEST_F(StateFileTest, UnreadableFileIsReportedAndLeftAsItIs)
{
    constexpr uid_t nobody = 65534;
    set_sound_game();
    save();
    const std::string saved_bytes = read_file(file());
    struct unreadable_case {
        const char *name;
        std::function<void(StateFileTest &)> plant;  // before the child starts
        std::function<bool()> limit;                  // in the child, before load_state
        int error;
    };
    const unreadable_case cases[] = {
        {"no permission",
         [](StateFileTest &t) {
             ASSERT_EQ(chmod(t.file().c_str(), 0), 0);
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(t.home.c_str(), nobody, nobody), 0);
                 ASSERT_EQ(chown(t.file().c_str(), nobody, nobody), 0);
             }
         },
         [] { return geteuid() != 0 || (setgid(nobody) == 0 && setuid(nobody) == 0); }, EACCES},
        // Reading the start of a process's memory fails with EIO.
        {"an I/O error",
         [](StateFileTest &t) {
             fs::remove(t.file());
             fs::create_symlink("/proc/self/mem", t.file());
         },
         [] { return true; }, EIO},
        {"no descriptor left", [](StateFileTest &) {},
         [] {
             const rlimit limit{16, 16};
             if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                 return false;
             while (open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
             }
             return errno == EMFILE;
         },
         EMFILE},
    };
    for (const unreadable_case &c : cases) {
        SCOPED_TRACE(c.name);
        c.plant(*this);
        struct stat before;
        ASSERT_EQ(lstat(file().c_str(), &before), 0);
        const child_run run = in_child([&] {
            if (!c.limit())
                return 2;
            play::game_pending = 0;
            load_state();
            const bool left_alone =
                state_save_rule == save_rule::nothing && play::game_pending == 0;
            set_sound_game();  // a game played meanwhile
            save_state();
            return left_alone ? 0 : 3;
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "Warning: the saved game in " + file() + " could not be read (" +
                                  std::strerror(c.error) +
                                  "); it is left as it is, and this run will save nothing.\n"
                                  "Warning: nothing was saved, so that " +
                                  file() + ", which could not be read, is left as it was.\n");
        struct stat after;
        ASSERT_EQ(lstat(file().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        for (const std::string &name : folder_entries(home))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        // Back to the saved game for the next case (and no lock file of another user's).
        ASSERT_EQ(chown(home.c_str(), getuid(), getgid()), 0);
        fs::remove(file());
        fs::remove(file() + ".lock");
        write_file(file(), saved_bytes);
    }
}

// The file's bytes with another high score in them.
std::string with_high(std::string bytes, int32_t high)
{
    for (int k = 0; k < 4; ++k)
        bytes[42 + k] = static_cast<char>(static_cast<uint32_t>(high) >> (8 * k));
    return bytes;
}

// Saves of two copies on one home: the file is read again just before writing, and the
// higher of the two high scores is kept, whichever copy saves last. A high score counts
// where load_state would keep it: all four of its bytes after a matching version line.
TEST_F(StateFileTest, SaveKeepsTheHigherHighScoreOnDisk)
{
    set_sound_game();
    save();
    const std::string other_copys = read_file(file());
    struct high_case {
        const char *name;
        std::optional<std::string> on_disk;
        int32_t kept;
    };
    const high_case cases[] = {
        {"another copy saved a higher one", with_high(other_copys, 90000), 90000},
        {"ours is higher", with_high(other_copys, 1000), 5000},
        {"a damaged file holding a whole high score", with_high(other_copys, 90000).substr(0, 46),
         90000},
        {"a high score cut short", with_high(other_copys, 90000).substr(0, 45), 5000},
        {"another version",
         "Shardfield State File\n1999.01.01\n" + with_high(other_copys, 90000).substr(33), 5000},
        {"no file", std::nullopt, 5000},
    };
    for (const high_case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file());
        if (c.on_disk)
            write_file(file(), *c.on_disk);
        fill_distinct();
        play::high = 5000;
        std::vector<int32_t> expected = snapshot();
        save();
        EXPECT_EQ(play::high, c.kept);
        clear_world();
        ASSERT_EQ(read_state_file(file()), state_read::whole);
        play::high = 5000;  // the snapshot's, to compare the rest
        expect_world(expected);
        EXPECT_EQ(read_file(file()), with_high(read_file(file()), c.kept));
    }
}

// Holds a lock byte of the lock file beside a state file, as another copy of the game does:
// byte 0 for its whole run, byte 1 while it saves.
struct other_copy_lock {
    int fd = -1;

    other_copy_lock(const std::string &state_file, int byte)
    {
        fd = open((state_file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = byte;
        lock.l_len = 1;
        EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    }
    ~other_copy_lock() { release(); }
    void release()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// A copy started while another holds the saved game says so, and at exit writes nothing
// of its own game: only a higher high score goes into the file, into the other copy's
// game, or into a file of its own where there is no game to keep.
TEST_F(StateFileTest, SecondCopySavesOnlyAHigherHighScore)
{
    set_sound_game();
    play::high = 1000;
    save();
    const std::string other_copys = read_file(file());
    std::string empty_with_high = std::string(state_header) + state_version + "\n" +
                                  std::string(state_file_size - 33, '\0');
    empty_with_high = with_high(empty_with_high, 5000);

    other_copy_lock running(file(), 0);
    const std::string refused = "Warning: another copy of the game is running on the saved game"
                                " in " + file() +
                                "; this one will not save its game, only a higher high score.\n";
    EXPECT_EQ(load_capturing_stderr(), refused);
    EXPECT_EQ(state_save_rule, save_rule::high_score_only);
    EXPECT_EQ(play::game_pending, 1);  // offered as in any copy; never saved from this one

    const std::string in_progress = "Warning: the game in progress was not saved: another copy"
                                    " of the game holds the saved game in " + file() + ".\n";
    struct copy_case {
        const char *name;
        std::optional<std::string> on_disk;
        int32_t pending;
        std::string written;  // what the file holds after the save
        std::string errors;
    };
    const copy_case cases[] = {
        {"a higher high score", other_copys, 0, with_high(other_copys, 5000), ""},
        {"a higher high score, a game in progress", other_copys, 1,
         with_high(other_copys, 5000), in_progress},
        {"the file's is higher", with_high(other_copys, 9000), 0, with_high(other_copys, 9000),
         ""},
        {"no file yet", std::nullopt, 0, empty_with_high, ""},
        {"a damaged file", other_copys.substr(0, 2000), 0, empty_with_high, ""},
    };
    for (const copy_case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file());
        if (c.on_disk)
            write_file(file(), *c.on_disk);
        struct stat before {};
        stat(file().c_str(), &before);
        fill_distinct();
        play::game_pending = c.pending;
        play::high = 5000;
        testing::internal::CaptureStderr();
        save_state();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
        EXPECT_EQ(read_file(file()), c.written);
        if (c.on_disk && c.written == *c.on_disk) {
            struct stat after;
            ASSERT_EQ(stat(file().c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten";
        }
    }
}

// Two copies saving at the same moment take turns: a save waits while another copy's save
// holds the lock, and then reads what that one wrote.
TEST_F(StateFileTest, SaveWaitsForAnotherCopysSave)
{
    set_sound_game();
    save();
    const std::string other_copys = with_high(read_file(file()), 90000);
    other_copy_lock saving(file(), 1);
    std::thread other_copy([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        write_file(file(), other_copys);
        saving.release();
    });
    set_sound_game();
    save();
    other_copy.join();
    EXPECT_EQ(play::high, 90000);
    set_sound_game();
    play::high = 90000;
    const std::vector<int32_t> expected = snapshot();
    clear_world();
    ASSERT_EQ(read_state_file(file()), state_read::whole);
    expect_world(expected);
}

// Temporary files that saves cut short by a kill left behind are removed by the next save:
// plain files of this user's with no other name, of the save's own pattern, untouched for
// a minute; links (a hard link of the pattern's name to a file of the player's among
// them), folders, fresh files, other users' files and other names stay.
TEST_F(StateFileTest, SaveRemovesStaleTemporaryFilesOnly)
{
    const std::string secret = home + "/secret";
    write_file(secret, "secret");
    auto plant_file = [](const std::string &path) { write_file(path, "half a save"); };
    auto plant_link = [&](const std::string &path) { fs::create_symlink(secret, path); };
    auto plant_hard_link = [&](const std::string &path) { fs::create_hard_link(secret, path); };
    auto plant_folder = [](const std::string &path) { fs::create_directory(path); };
    struct plant_case {
        std::string name;
        std::function<void(const std::string &)> plant;
        bool stale;
        bool removed;
    };
    const std::string base = ".shardfield-state";
    std::vector<plant_case> cases = {
        {base + ".tmp-Ab3dE9", plant_file, true, true},
        {base + ".tmp-ZZZZZZ", plant_file, true, true},
        {base + ".tmp-Fresh1", plant_file, false, false},
        {base + ".tmp-Link01", plant_link, true, false},
        {base + ".tmp-Hard01", plant_hard_link, true, false},
        {base + ".tmp-Dir001", plant_folder, true, false},
        {base + ".tmp-Short", plant_file, true, false},
        {base + ".tmp-TooLong", plant_file, true, false},
        {base + ".tmp-Bad_01", plant_file, true, false},
        {base + ".tmpABCDEF", plant_file, true, false},
        {"other.tmp-ABCDEF", plant_file, true, false},
    };
    if (geteuid() == 0)
        cases.push_back({base + ".tmp-Other1", [&](const std::string &path) {
                             plant_file(path);
                             ASSERT_EQ(lchown(path.c_str(), 12345, 12345), 0);
                         },
                         true, false});
    std::vector<std::string> expected{".shardfield-state", "secret"};
    const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const plant_case &c : cases) {
        const std::string path = home + "/" + c.name;
        c.plant(path);
        if (c.stale) {
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), hour_ago, AT_SYMLINK_NOFOLLOW), 0);
        }
        if (!c.removed)
            expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    set_sound_game();
    save();
    EXPECT_EQ(folder_entries(home), expected);
    EXPECT_EQ(read_file(secret), "secret");
}

}  // namespace
