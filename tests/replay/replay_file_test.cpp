// The replay file's format: every kind of event the game reads comes back as it went in,
// and a damaged file is refused with a reason that says what is wrong and where.
#include "replay/replay_file.h"

#include "support/events.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace shardfield;

namespace {

// Builds events and whole replays in memory, encodes them, and checks what the decoder and the
// checker make of the bytes. Single events go through encode_event and decode_record and are
// compared field by field. Whole replays start from one small good sample, which the tests read
// back, damage at known offsets or cut short, comparing the full error text. Those offsets follow
// from the order in which the sample is put together, so a change to the format or to the sample
// moves them. The last test goes through real files, where the path comes before the reason.
SDL_Event key(SDLKey sym, Uint8 type, int mod)
{
    SDL_Event e = key_event(sym, type);
    e.key.keysym.mod = SDLMod(mod);
    return e;
}

// Every field the loops read, compared; the rest of the event is not recorded.
bool same_event(const SDL_Event &a, const SDL_Event &b)
{
    // SDL_Event is a union, so the fields below mean something only once both events are known to
    // be of the same type.
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case SDL_ACTIVEEVENT:
        return a.active.gain == b.active.gain && a.active.state == b.active.state;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return a.key.keysym.sym == b.key.keysym.sym && a.key.keysym.mod == b.key.keysym.mod &&
               a.key.state == b.key.state;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return a.button.button == b.button.button && a.button.x == b.button.x &&
               a.button.y == b.button.y && a.button.state == b.button.state;
    case SDL_JOYAXISMOTION:
        return a.jaxis.which == b.jaxis.which && a.jaxis.axis == b.jaxis.axis &&
               a.jaxis.value == b.jaxis.value;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        return a.jbutton.which == b.jbutton.which && a.jbutton.button == b.jbutton.button &&
               a.jbutton.state == b.jbutton.state;
    // Quit and expose events carry nothing beyond their type, so equal types are enough.
    default:
        return true;
    }
}

// Takes an event through its bytes and back. The checks are EXPECT because a function that returns
// a value cannot use ASSERT; a failure is therefore noted and the event is still returned.
SDL_Event decoded(const SDL_Event &event)
{
    unsigned char bytes[max_record_size];
    const std::size_t size = encode_event(event, bytes);
    EXPECT_GT(size, 0u);
    replay_record record;
    std::size_t at = 0;
    std::string error;
    // The 1 is the frame number, used for error texts. The call moves `at` past the record, so
    // finding it equal to size shows that the decoder used exactly the bytes the encoder wrote.
    EXPECT_TRUE(decode_record(bytes, size, at, 1, record, error)) << error;
    EXPECT_EQ(at, size);
    return record.event;
}

TEST(ReplayFile, EveryEventTheGameReadsComesBack)
{
    // The two axis events take the lowest and highest values of a signed 16-bit number, so a lost
    // sign or a narrower field would show.
    SDL_Event joystick_axis = joy_axis_event(3, -32768);
    joystick_axis.jaxis.which = 1;
    const SDL_Event events[] = {
        quit_event(),
        active_event(0, SDL_APPINPUTFOCUS),
        active_event(1, SDL_APPACTIVE | SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS),
        key(SDLK_RETURN, SDL_KEYDOWN, KMOD_LALT | KMOD_NUM),
        key(SDLK_F11, SDL_KEYDOWN, KMOD_NONE),
        key(SDLK_RSHIFT, SDL_KEYUP, KMOD_RSHIFT | KMOD_CAPS | KMOD_MODE),
        key(SDLK_BACKSPACE, SDL_KEYDOWN, KMOD_NONE),
        key(SDLK_UNDO, SDL_KEYUP, KMOD_NONE),
        mouse_button_event(0, 0, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN),
        mouse_button_event(479, 271, 255, SDL_MOUSEBUTTONUP),
        joystick_axis,
        joy_axis_event(0, 32767),
        joy_button_event(255, SDL_JOYBUTTONDOWN),
        joy_button_event(0, SDL_JOYBUTTONUP),
    };
    for (const SDL_Event &event : events) {
        SCOPED_TRACE("event type " + std::to_string(event.type));
        EXPECT_TRUE(same_event(decoded(event), event));
    }
    SDL_Event expose{};
    expose.type = SDL_VIDEOEXPOSE;
    EXPECT_EQ(decoded(expose).type, SDL_VIDEOEXPOSE);
}

// What no loop reads is not recorded; what a replay could not hold is brought within it
// without changing what the game makes of it.
TEST(ReplayFile, WhatTheGameIgnoresIsLeftOutOrKeptInBounds)
{
    unsigned char bytes[max_record_size];
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // A size of 0 means there is nothing to record, so a caller that appends the returned number
    // of bytes adds nothing.
    EXPECT_EQ(encode_event(motion, bytes), 0u);
    SDL_Event resize{};
    resize.type = SDL_VIDEORESIZE;
    EXPECT_EQ(encode_event(resize, bytes), 0u);
    // A key SDL has no symbol for, and a number that names no key of SDL 1.2's, do nothing
    // in either loop; nor does a window event of no state the game reads.
    EXPECT_EQ(encode_event(key(SDLK_UNKNOWN, SDL_KEYDOWN, KMOD_NONE), bytes), 0u);
    // SDL 1.2 numbers many keys by their ASCII code, but it has no key for 37, the percent sign.
    EXPECT_EQ(encode_event(key(SDLKey(37), SDL_KEYUP, KMOD_NONE), bytes), 0u);
    EXPECT_EQ(encode_event(active_event(1, 0), bytes), 0u);
    // The three state flags of SDL 1.2 are 1, 2 and 4, so 0x08 alone leaves no known flag, just as
    // 0 does.
    EXPECT_EQ(encode_event(active_event(0, 0x08), bytes), 0u);

    // The screen is 480 by 272, so a click at 600,300 is pulled back to its last pixel, 479,271.
    const SDL_Event edge = decoded(mouse_button_event(600, 300, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN));
    EXPECT_EQ(edge.button.x, 479);
    EXPECT_EQ(edge.button.y, 271);
    EXPECT_EQ(decoded(key(SDLK_a, SDL_KEYDOWN, KMOD_LCTRL | KMOD_RESERVED)).key.keysym.mod, KMOD_LCTRL);
    // Any gain other than 0 counts as gained, so 7 comes back as 1; the checker refuses a gain of
    // 2 found in a file.
    EXPECT_EQ(decoded(active_event(7, 0xff)).active.gain, 1);
    EXPECT_EQ(decoded(active_event(0, 0xff)).active.state,
              SDL_APPACTIVE | SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS);
}

// A replay of three frames, as the recorder lays it out, with a saved state in its header.
struct built_replay {
    std::vector<unsigned char> bytes;
    std::vector<std::size_t> frame_at;  // where each frame's records begin
};

// Lays out a 41-byte header, three frames and an end record. The frames differ on purpose: one key
// press with a short frame end, a frame with no events, and a click and a quit closed by a full
// frame end.
built_replay small_replay()
{
    replay_header header;
    header.game_version = "1.1.0 (2002.04.20)";
    header.seed = 0x01020304;
    header.state.kind = saved_state_kind::bytes;
    header.state.bytes = {'s', 't', 'a', 't', 'e'};
    built_replay r;
    encode_header(header, r.bytes);
    unsigned char out[max_record_size];
    // Each encoder writes at the start of `out` and returns the length, so the bytes must be
    // appended before the next call overwrites them.
    const auto put = [&](std::size_t n) { r.bytes.insert(r.bytes.end(), out, out + n); };
    // The offset is noted before the frame's first record goes in, so frame_at[0] is also where
    // the header ends.
    r.frame_at.push_back(r.bytes.size());
    put(encode_event(key(SDLK_RIGHT, SDL_KEYDOWN, KMOD_NONE), out));
    put(encode_frame_end(0x34, out));
    r.frame_at.push_back(r.bytes.size());
    put(encode_frame_end(0x99, out));
    r.frame_at.push_back(r.bytes.size());
    put(encode_event(mouse_button_event(240, 188, 1, SDL_MOUSEBUTTONDOWN), out));
    put(encode_event(quit_event(), out));
    put(encode_full_frame_end({0xAAAA, 0xBBBB, 0xCCCC}, out));
    // The count of 3 has to match the frame ends written above, or the checker refuses the replay.
    // The record takes 31 bytes, with the ending in its second byte and the count starting in its
    // third.
    put(encode_end({replay_ending::program_ended, 3, true, {1, 2, 3}}, out));
    return r;
}

// Gives the error text, or an empty string for a good replay, so one comparison covers both
// outcomes.
std::string check(const std::vector<unsigned char> &bytes)
{
    replay_contents contents;
    std::string error;
    return check_replay(bytes.data(), bytes.size(), contents, error) ? "" : error;
}

TEST(ReplayFile, AWholeReplayReadsBack)
{
    const built_replay r = small_replay();
    replay_contents contents;
    std::string error;
    ASSERT_TRUE(check_replay(r.bytes.data(), r.bytes.size(), contents, error)) << error;
    EXPECT_EQ(contents.header.game_version, "1.1.0 (2002.04.20)");
    EXPECT_EQ(contents.header.seed, 0x01020304u);
    EXPECT_EQ(contents.header.state.kind, saved_state_kind::bytes);
    EXPECT_EQ(std::string(contents.header.state.bytes.begin(), contents.header.state.bytes.end()),
              "state");
    // The body begins right after the five bytes of saved state, where the first frame's key press
    // lies.
    EXPECT_EQ(contents.body_at, r.frame_at[0]);
    EXPECT_EQ(contents.end.frames, 3u);
    EXPECT_EQ(contents.end.check.world_hash, 2u);
    EXPECT_EQ(contents.end.check.picture_digest, 3u);
    // Little-endian on disk: the seed's lowest byte first, right after the version text.
    const std::size_t seed_at = 8 + 2 + 1 + 18;
    // The seed starts at byte 29: 8 of magic, 2 of format, 1 of text length and 18 of version
    // text. Bytes 29 to 32 hold 04 03 02 01.
    EXPECT_EQ(r.bytes[seed_at], 0x04);
    EXPECT_EQ(r.bytes[seed_at + 3], 0x01);
    // A frame with nothing new is two bytes.
    EXPECT_EQ(r.frame_at[2] - r.frame_at[1], 2u);
}

TEST(ReplayFile, DamageIsNamedWithWhereItIs)
{
    const built_replay good = small_replay();
    // Byte 10 holds the length of the version text, not its first character.
    const std::size_t version_at = 8 + 2;
    // This comes to 33: one byte of kind, then two of length, low byte first. Setting the high one
    // to 0x20 turns a length of 5 into 8192 + 5 = 8197.
    const std::size_t state_kind_at = version_at + 1 + 18 + 4;
    struct damage_case {
        const char *name;
        std::function<void(std::vector<unsigned char> &)> damage;
        std::string error;
    };
    // Cases that aim at a frame take their offset from good.frame_at; those that aim at the end
    // record count back from the end of the bytes. In a key record the symbol is at +1 and +2 and
    // the modifiers at +3 and +4, low byte first: SDLK_RIGHT is 0x0113, and a high byte of 0x7f
    // makes it 0x7f13, or 32531. In the click, +3 is the high byte of x, so 240 becomes 256 + 240
    // = 496.
    const damage_case cases[] = {
        {"empty", [](auto &b) { b.clear(); }, "not a Shardfield replay"},
        {"another file", [](auto &b) { std::memcpy(b.data(), "\x89PNG\r\n\x1a\n", 8); },
         "not a Shardfield replay"},
        {"a later format", [](auto &b) { b[8] = 4; },
         "replay format 4 is not one this game reads (it reads 3)"},
        {"the first format, whose checks were made otherwise", [](auto &b) { b[8] = 1; },
         "replay format 1 is not one this game reads (it reads 3)"},
        {"the second, whose checks missed pictures and whose pauses drew random numbers",
         [](auto &b) { b[8] = 2; }, "replay format 2 is not one this game reads (it reads 3)"},
        {"cut in the magic", [](auto &b) { b.resize(5); }, "not a Shardfield replay"},
        {"cut in the header", [](auto &b) { b.resize(20); }, "cut short in its header"},
        {"cut in the saved state", [&](auto &b) { b.resize(good.frame_at[0] - 1); },
         "cut short in its header"},
        {"cut in the first event", [&](auto &b) { b.resize(good.frame_at[0] + 3); },
         "cut short in frame 1"},
        {"cut before the end", [](auto &b) { b.erase(b.end() - 31, b.end()); }, "cut short in frame 4"},
        {"cut in the end", [](auto &b) { b.pop_back(); }, "cut short in frame 4"},
        {"something after the end", [](auto &b) { b.push_back(0); },
         "goes on past its end (1 bytes after the end record)"},
        {"a version text too long", [&](auto &b) { b[version_at] = 65; },
         "the game version in the header is 65 bytes long, more than 64"},
        {"a saved state of no kind", [&](auto &b) { b[state_kind_at] = 3; },
         "the saved state in the header makes no sense (kind 3, 5 bytes)"},
        {"a saved state too long", [&](auto &b) { b[state_kind_at + 2] = 0x20; },
         "the saved state in the header makes no sense (kind 1, 8197 bytes)"},
        {"a state that is none but holds bytes", [&](auto &b) { b[state_kind_at] = 0; },
         "the saved state in the header makes no sense (kind 0, 5 bytes)"},
        {"an unknown kind", [&](auto &b) { b[good.frame_at[1]] = 0x42; },
         "frame 2: unknown record kind 66"},
        {"a key SDL does not have", [&](auto &b) { b[good.frame_at[0] + 2] = 0x7f; },
         "frame 1: key symbol 32531 is not one of SDL's"},
        {"a key between SDL's",
         [&](auto &b) {
             // Both bytes have to change: with the high byte left at 1 the symbol would be 261,
             // which is a real key on the number pad.
             b[good.frame_at[0] + 1] = 5;
             b[good.frame_at[0] + 2] = 0;
         },
         "frame 1: key symbol 5 is not one of SDL's"},
        {"no key",
         [&](auto &b) {
             // Clearing the low byte alone would leave 256, the number pad's 0, so the high byte
             // is cleared too.
             b[good.frame_at[0] + 1] = 0;
             b[good.frame_at[0] + 2] = 0;
         },
         "frame 1: key symbol 0 is not one of SDL's"},
        {"unknown modifiers", [&](auto &b) { b[good.frame_at[0] + 4] = 0x80; },
         "frame 1: unknown key modifiers 32768"},
        {"a click off the screen", [&](auto &b) { b[good.frame_at[2] + 3] = 0x01; },
         "frame 3: mouse position 496,188 is off the screen"},
        {"a window event with no sense",
         [&](auto &b) {
             const unsigned char active[] = {kind_active, 2, 1};
             // Put in where frame 2 begins, the event becomes that frame's first record, and the
             // error has to name frame 2.
             b.insert(b.begin() + std::ptrdiff_t(good.frame_at[1]), active, active + 3);
         },
         "frame 2: a window event with gain 2 and state 1 makes no sense"},
        {"a window event of no state",
         [&](auto &b) {
             // The gain is a valid 1 here, so only the state of 0 can be what is refused.
             const unsigned char active[] = {kind_active, 1, 0};
             b.insert(b.begin() + std::ptrdiff_t(good.frame_at[1]), active, active + 3);
         },
         "frame 2: a window event with gain 1 and state 0 makes no sense"},
        {"an event after the last frame's end",
         [](auto &b) {
             const unsigned char expose[] = {kind_expose};
             // The end record is the last 31 bytes, so the event lands between it and the end of
             // frame 3. It opens a frame 4 that is never closed.
             b.insert(b.end() - 31, expose, expose + 1);
         },
         "frame 4: the end record comes before the end of the frame"},
        {"an end that miscounts", [](auto &b) { b[b.size() - 29] = 4; },
         "the end record counts 4 frames, but the replay holds 3"},
        {"an unknown ending", [](auto &b) { b[b.size() - 30] = 9; },
         "the end record names an unknown ending 9"},
    };
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so the damage does not add up and the offsets from the
        // good replay stay right.
        std::vector<unsigned char> bytes = good.bytes;
        c.damage(bytes);
        EXPECT_EQ(check(bytes), c.error);
    }
    // The undamaged sample still passes, so the errors above come from the damage and not from the
    // sample.
    EXPECT_EQ(check(good.bytes), "");
}

// Every cut of a good replay is refused, and says it was cut (or that it is no replay at
// all while not even the magic is whole).
TEST(ReplayFile, EveryCutIsRefused)
{
    const built_replay good = small_replay();
    // The loop stops one byte short of the whole replay. It also cuts exactly between records,
    // where what is left is well formed and only the missing end record gives it away.
    for (std::size_t size = 0; size < good.bytes.size(); ++size) {
        const std::vector<unsigned char> cut(good.bytes.begin(), good.bytes.begin() + std::ptrdiff_t(size));
        const std::string error = check(cut);
        // rfind with position 0 tests only the start of the text. From size 8 on the magic is
        // whole, so the other message is no longer accepted.
        EXPECT_TRUE(error.rfind("cut short", 0) == 0 || (size < 8 && error == "not a Shardfield replay"))
            << size << ": " << error;
    }
}

// GoogleTest makes a new fixture for each test, so each one gets a folder of its own, and TearDown
// removes it even when an ASSERT has ended the test early.
class ReplayFileOnDisk : public ::testing::Test {
protected:
    std::string folder = make_temp_home();
    void TearDown() override { remove_tree(folder); }

    // Gives the error text, or an empty string when the file loads, as check() does for bytes in
    // memory.
    std::string load(const std::string &path)
    {
        std::vector<unsigned char> data;
        replay_contents contents;
        std::string error;
        return load_replay(path, data, contents, error) ? "" : error;
    }
};

// A file too large is refused by its size alone; another kind of file by its first bytes;
// anything but a plain file (a device such as /dev/zero, which never ends) before it is
// opened; what cannot be read, with the system's reason.
TEST_F(ReplayFileOnDisk, RefusedBeforeMoreIsReadThanNeeded)
{
    const std::string huge = folder + "/huge";
    {
        // The file starts with the right magic, so its size is the only thing it can be refused
        // for at this point.
        std::ofstream(huge) << "SFREPLAY";
    }
    // truncate() lengthens the file with zeros without writing them, so a file one byte over the
    // limit costs next to nothing to make.
    ASSERT_EQ(truncate(huge.c_str(), off_t(max_replay_size) + 1), 0);
    EXPECT_EQ(load(huge), huge + ": too large for a replay (at most 16777216 bytes)");
    const std::string zeros = folder + "/zeros";
    std::ofstream(zeros).close();
    // Exactly the largest size allowed: this file gets past the size check and is refused for its
    // zeros instead, which pins the limit from both sides.
    ASSERT_EQ(truncate(zeros.c_str(), off_t(max_replay_size)), 0);
    EXPECT_EQ(load(zeros), zeros + ": not a Shardfield replay");
    EXPECT_EQ(load("/dev/zero"), "/dev/zero: not a plain file");
    // This reason and the next are the system's own words for EISDIR and ENOENT, not texts of the
    // replay code.
    EXPECT_EQ(load(folder), folder + ": Is a directory");
    EXPECT_EQ(load(folder + "/none"), folder + "/none: No such file or directory");

    const std::string good = folder + "/good";
    const built_replay r = small_replay();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // load() opens the file.
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char *>(r.bytes.data()), std::streamsize(r.bytes.size()));
    EXPECT_EQ(load(good), "");
}

}  // namespace
