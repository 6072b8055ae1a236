// replay/replay_file: the replay's bytes (see replay_file.h). Over 400 lines because
// each record's fields are written, read back and checked in one place, where a change to
// one shows in all three.
#include "replay/replay_file.h"

#include "platform/platform.h"
#include "render/target.h"
#include "saved/file_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace shardfield {

namespace {

// Modifier bits SDL 1.2 has: both shifts, controls, alts and metas, num lock, caps lock and
// mode (KMOD_RESERVED left out).
constexpr uint16_t known_modifiers = 0x7fc3;
constexpr uint8_t window_states = SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS | SDL_APPACTIVE;

// The key symbols SDL 1.2 names (its SDLKey), as runs of numbers: Backspace and Tab, Clear
// and Return, Pause, Escape, Space to $, & to @, [ to z, Delete, the world keys, the
// keypad, the arrows and the rest up to F15, and Num Lock to Undo. 0 (a key SDL has no
// symbol for) is none of them.
constexpr struct {
    uint16_t first, last;
} sdl12_key_runs[] = {{8, 9},    {12, 13},  {19, 19},   {27, 27},   {32, 36},
                      {38, 64},  {91, 122}, {127, 127}, {160, 296}, {300, 322}};

bool is_sdl12_key(unsigned symbol)
{
    for (const auto &run : sdl12_key_runs)
        if (symbol >= run.first && symbol <= run.last)
            return true;
    return false;
}

struct writer {
    unsigned char *out;
    std::size_t at = 0;

    void u8(unsigned value) { out[at++] = static_cast<unsigned char>(value); }
    void u16(unsigned value)
    {
        u8(value & 0xff);
        u8((value >> 8) & 0xff);
    }
    void u32(uint32_t value)
    {
        u16(value & 0xffff);
        u16(value >> 16);
    }
    void u64(uint64_t value)
    {
        u32(static_cast<uint32_t>(value));
        u32(static_cast<uint32_t>(value >> 32));
    }
};

// Takes fields from the bytes; once one is missing, every later take fails too.
struct reader {
    const unsigned char *data;
    std::size_t size;
    std::size_t &at;
    bool short_of_bytes = false;

    bool has(std::size_t n)
    {
        if (size - at < n)
            short_of_bytes = true;
        return !short_of_bytes;
    }
    unsigned u8() { return has(1) ? data[at++] : 0; }
    unsigned u16()
    {
        if (!has(2))
            return 0;
        const unsigned value = data[at] | unsigned(data[at + 1]) << 8;
        at += 2;
        return value;
    }
    uint32_t u32()
    {
        const uint32_t low = u16();
        return low | uint32_t(u16()) << 16;
    }
    uint64_t u64()
    {
        const uint64_t low = u32();
        return low | uint64_t(u32()) << 32;
    }
};

void encode_key(writer &w, uint16_t symbol, const SDL_keysym &key)
{
    w.u16(symbol);
    w.u16(key.mod & known_modifiers);  // nothing the game reads is left out
}

// The position, held on the screen: SDL keeps a click inside the window, and a point on
// the edge hits no menu word whichever side of it it lies.
void encode_point(writer &w, int x, int y)
{
    w.u16(static_cast<unsigned>(x < 0 ? 0 : x >= render::screen_width ? render::screen_width - 1 : x));
    w.u16(static_cast<unsigned>(y < 0 ? 0 : y >= render::screen_height ? render::screen_height - 1 : y));
}

std::string frame_text(uint32_t frame)
{
    return "frame " + std::to_string(frame) + ": ";
}

// The event type as an int: the browser's SDL numbers them past 255.
using event_type = int;

bool decode_key(reader &r, event_type type, uint32_t frame, SDL_Event &event, std::string &error)
{
    const unsigned symbol = r.u16();
    const unsigned modifiers = r.u16();
    if (r.short_of_bytes)
        return true;
    if (!is_sdl12_key(symbol)) {
        error = frame_text(frame) + "key symbol " + std::to_string(symbol) + " is not one of SDL's";
        return false;
    }
    if ((modifiers & ~known_modifiers) != 0) {
        error = frame_text(frame) + "unknown key modifiers " + std::to_string(modifiers);
        return false;
    }
    event.type = static_cast<decltype(event.type)>(type);
    event.key.type = static_cast<decltype(event.key.type)>(type);
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = native_key(static_cast<uint16_t>(symbol));
    event.key.keysym.mod = static_cast<decltype(event.key.keysym.mod)>(modifiers);
    return true;
}

bool decode_mouse(reader &r, event_type type, uint32_t frame, SDL_Event &event,
                  std::string &error)
{
    const unsigned button = r.u8();
    const unsigned x = r.u16();
    const unsigned y = r.u16();
    if (r.short_of_bytes)
        return true;
    if (x >= unsigned(render::screen_width) || y >= unsigned(render::screen_height)) {
        error = frame_text(frame) + "mouse position " + std::to_string(x) + "," +
                std::to_string(y) + " is off the screen";
        return false;
    }
    event.type = static_cast<decltype(event.type)>(type);
    event.button.type = static_cast<decltype(event.button.type)>(type);
    event.button.button = static_cast<Uint8>(button);
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = static_cast<decltype(event.button.x)>(x);
    event.button.y = static_cast<decltype(event.button.y)>(y);
    return true;
}

bool decode_event(reader &r, uint8_t kind, uint32_t frame, SDL_Event &event, std::string &error)
{
    event = SDL_Event{};
    switch (kind) {
    case kind_quit:
        event.type = SDL_QUIT;
        return true;
    case kind_active: {
        const unsigned gain = r.u8();
        const unsigned state = r.u8();
        if (r.short_of_bytes)
            return true;
        if (gain > 1 || state == 0 || (state & ~unsigned(window_states)) != 0) {
            error = frame_text(frame) + "a window event with gain " + std::to_string(gain) +
                    " and state " + std::to_string(state) + " makes no sense";
            return false;
        }
        event.type = SDL_ACTIVEEVENT;
        event.active.type = SDL_ACTIVEEVENT;
        event.active.gain = static_cast<Uint8>(gain);
        event.active.state = static_cast<Uint8>(state);
        return true;
    }
    case kind_expose:
        event.type = SDL_VIDEOEXPOSE;
        return true;
    case kind_key_down:
        return decode_key(r, SDL_KEYDOWN, frame, event, error);
    case kind_key_up:
        return decode_key(r, SDL_KEYUP, frame, event, error);
    case kind_mouse_down:
        return decode_mouse(r, SDL_MOUSEBUTTONDOWN, frame, event, error);
    case kind_mouse_up:
        return decode_mouse(r, SDL_MOUSEBUTTONUP, frame, event, error);
    case kind_joy_axis:
        event.type = SDL_JOYAXISMOTION;
        event.jaxis.type = SDL_JOYAXISMOTION;
        event.jaxis.which = static_cast<decltype(event.jaxis.which)>(r.u8());
        event.jaxis.axis = static_cast<Uint8>(r.u8());
        event.jaxis.value = static_cast<Sint16>(static_cast<uint16_t>(r.u16()));
        return true;
    case kind_joy_down:
    case kind_joy_up: {
        const event_type type = kind == kind_joy_down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.type = static_cast<decltype(event.type)>(type);
        event.jbutton.type = static_cast<decltype(event.jbutton.type)>(type);
        event.jbutton.which = static_cast<decltype(event.jbutton.which)>(r.u8());
        event.jbutton.button = static_cast<Uint8>(r.u8());
        event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        return true;
    }
    default:
        error = frame_text(frame) + "unknown record kind " + std::to_string(kind);
        return false;
    }
}

bool decode_end(reader &r, replay_end &end, std::string &error)
{
    const unsigned ending = r.u8();
    end.frames = r.u32();
    const unsigned flags = r.u8();
    end.check.frame_hash = r.u64();
    end.check.world_hash = r.u64();
    end.check.picture_digest = r.u64();
    if (r.short_of_bytes)
        return true;
    if (ending != unsigned(replay_ending::program_ended) && ending != unsigned(replay_ending::cut)) {
        error = "the end record names an unknown ending " + std::to_string(ending);
        return false;
    }
    if (flags > 1) {
        error = "the end record has unknown flags " + std::to_string(flags);
        return false;
    }
    end.ending = static_cast<replay_ending>(ending);
    end.has_frame_hash = flags == 1;
    return true;
}

constexpr std::size_t opening_size = sizeof replay_magic + 2;  // the magic and the format

// The magic and the format, as far as the bytes go: a file too short for them is no
// replay either.
bool check_opening(const unsigned char *data, std::size_t size, std::string &error)
{
    if (size < sizeof replay_magic || std::memcmp(data, replay_magic, sizeof replay_magic) != 0) {
        error = "not a Shardfield replay";
        return false;
    }
    if (size < opening_size)
        return true;  // cut short: the header's reader says so
    const unsigned format = data[8] | unsigned(data[9]) << 8;
    if (format != replay_format) {
        error = "replay format " + std::to_string(format) +
                " is not one this game reads (it reads " + std::to_string(replay_format) + ")";
        return false;
    }
    return true;
}

// Reads from fd until data holds limit bytes or the file ends; 0, or the errno of a failed
// read.
int read_more(int fd, std::vector<unsigned char> &data, std::size_t limit)
{
    while (data.size() < limit) {
        const std::size_t had = data.size();
        data.resize(std::min(limit, had + 65536));
        ssize_t got;
        do
            got = read(fd, data.data() + had, data.size() - had);
        while (got < 0 && errno == EINTR);
        data.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got <= 0)
            return got < 0 ? errno : 0;
    }
    return 0;
}

}  // namespace

void encode_header(const replay_header &header, std::vector<unsigned char> &out)
{
    const std::size_t version_size = std::min(header.game_version.size(), max_game_version_size);
    const bool has_bytes = header.state.kind == saved_state_kind::bytes;
    const std::size_t state_size = has_bytes ? std::min(header.state.bytes.size(), max_saved_state) : 0;
    out.assign(sizeof replay_magic + 2 + 1 + version_size + 4 + 1 + 2 + state_size, 0);
    writer w{out.data()};
    for (char c : replay_magic)
        w.u8(static_cast<unsigned char>(c));
    w.u16(replay_format);
    w.u8(static_cast<unsigned>(version_size));
    for (std::size_t i = 0; i < version_size; ++i)
        w.u8(static_cast<unsigned char>(header.game_version[i]));
    w.u32(header.seed);
    w.u8(static_cast<unsigned>(header.state.kind));
    w.u16(static_cast<unsigned>(state_size));
    for (std::size_t i = 0; i < state_size; ++i)
        w.u8(header.state.bytes[i]);
}

std::size_t encode_event(const SDL_Event &event, unsigned char *out)
{
    writer w{out};
    switch (event.type) {
    case SDL_QUIT:
        w.u8(kind_quit);
        break;
    case SDL_ACTIVEEVENT:
        // A window event of none of these states changes nothing the proof sees (at most
        // a pause's picture is drawn again as it was).
        if ((event.active.state & window_states) == 0)
            break;
        w.u8(kind_active);
        w.u8(event.active.gain != 0);
        w.u8(event.active.state & window_states);
        break;
    case SDL_VIDEOEXPOSE:
        w.u8(kind_expose);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A key without an SDL 1.2 symbol is no key either loop knows.
        const uint16_t symbol = portable_key(event.key.keysym.sym);
        if (!is_sdl12_key(symbol))
            break;
        w.u8(event.type == SDL_KEYDOWN ? kind_key_down : kind_key_up);
        encode_key(w, symbol, event.key.keysym);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        w.u8(event.type == SDL_MOUSEBUTTONDOWN ? kind_mouse_down : kind_mouse_up);
        w.u8(event.button.button);
        encode_point(w, event.button.x, event.button.y);
        break;
    case SDL_JOYAXISMOTION:
        w.u8(kind_joy_axis);
        w.u8(static_cast<unsigned>(event.jaxis.which) & 0xff);
        w.u8(event.jaxis.axis);
        w.u16(static_cast<uint16_t>(event.jaxis.value));
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        w.u8(event.type == SDL_JOYBUTTONDOWN ? kind_joy_down : kind_joy_up);
        w.u8(static_cast<unsigned>(event.jbutton.which) & 0xff);
        w.u8(event.jbutton.button);
        break;
    default:
        break;  // mouse motion and the rest: neither loop reads them
    }
    return w.at;
}

std::size_t encode_frame_end(uint8_t check, unsigned char *out)
{
    writer w{out};
    w.u8(kind_frame_end);
    w.u8(check);
    return w.at;
}

std::size_t encode_full_frame_end(const replay_check &check, unsigned char *out)
{
    writer w{out};
    w.u8(kind_frame_end_full);
    w.u64(check.frame_hash);
    w.u64(check.world_hash);
    w.u64(check.picture_digest);
    return w.at;
}

std::size_t encode_end(const replay_end &end, unsigned char *out)
{
    writer w{out};
    w.u8(kind_end);
    w.u8(static_cast<unsigned>(end.ending));
    w.u32(end.frames);
    w.u8(end.has_frame_hash ? 1 : 0);
    w.u64(end.check.frame_hash);
    w.u64(end.check.world_hash);
    w.u64(end.check.picture_digest);
    return w.at;
}

bool decode_header(const unsigned char *data, std::size_t size, std::size_t &at,
                   replay_header &header, std::string &error)
{
    if (!check_opening(data + at, size - at, error))
        return false;
    reader r{data, size, at};
    at += std::min(size - at, opening_size);
    const unsigned version_size = r.u8();
    if (!r.short_of_bytes && version_size > max_game_version_size) {
        error = "the game version in the header is " + std::to_string(version_size) +
                " bytes long, more than " + std::to_string(max_game_version_size);
        return false;
    }
    header.game_version.clear();
    if (r.has(version_size)) {
        header.game_version.assign(reinterpret_cast<const char *>(data + at), version_size);
        at += version_size;
    }
    header.seed = r.u32();
    const unsigned state = r.u8();
    const unsigned state_size = r.u16();
    if (r.short_of_bytes) {
        error = "cut short in its header";
        return false;
    }
    if (state > unsigned(saved_state_kind::unreadable) ||
        (state != unsigned(saved_state_kind::bytes) && state_size != 0) ||
        state_size > max_saved_state) {
        error = "the saved state in the header makes no sense (kind " + std::to_string(state) +
                ", " + std::to_string(state_size) + " bytes)";
        return false;
    }
    if (!r.has(state_size)) {
        error = "cut short in its header";
        return false;
    }
    header.state.kind = static_cast<saved_state_kind>(state);
    header.state.bytes.assign(data + at, data + at + state_size);
    at += state_size;
    return true;
}

bool decode_record(const unsigned char *data, std::size_t size, std::size_t &at,
                   uint32_t frame, replay_record &record, std::string &error)
{
    reader r{data, size, at};
    const unsigned kind = r.u8();
    if (!r.short_of_bytes) {
        record.kind = static_cast<replay_kind>(kind);
        switch (kind) {
        case kind_frame_end:
            record.check = static_cast<uint8_t>(r.u8());
            break;
        case kind_frame_end_full:
            record.full.frame_hash = r.u64();
            record.full.world_hash = r.u64();
            record.full.picture_digest = r.u64();
            break;
        case kind_end:
            if (!decode_end(r, record.end, error))
                return false;
            break;
        default:
            if (!decode_event(r, static_cast<uint8_t>(kind), frame, record.event, error))
                return false;
            break;
        }
    }
    if (r.short_of_bytes) {
        error = "cut short in frame " + std::to_string(frame);
        return false;
    }
    return true;
}

bool check_replay(const unsigned char *data, std::size_t size, replay_contents &contents,
                  std::string &error)
{
    std::size_t at = 0;
    if (!decode_header(data, size, at, contents.header, error))
        return false;
    contents.body_at = at;
    uint32_t frame = 1;
    replay_record record;
    bool events_in_frame = false;  // the frame being read has events so far
    for (;;) {
        if (!decode_record(data, size, at, frame, record, error))
            return false;
        if (record.kind == kind_end)
            break;
        events_in_frame = record.kind != kind_frame_end && record.kind != kind_frame_end_full;
        if (!events_in_frame)
            ++frame;
    }
    // Every frame the recorder writes ends before the replay does.
    if (events_in_frame) {
        error = frame_text(frame) + "the end record comes before the end of the frame";
        return false;
    }
    if (record.end.frames != frame - 1) {
        error = "the end record counts " + std::to_string(record.end.frames) +
                " frames, but the replay holds " + std::to_string(frame - 1);
        return false;
    }
    if (at != size) {
        error = "goes on past its end (" + std::to_string(size - at) +
                " bytes after the end record)";
        return false;
    }
    contents.end = record.end;
    return true;
}

bool load_replay(const std::string &path, std::vector<unsigned char> &data,
                 replay_contents &contents, std::string &error)
{
    const auto fail = [&](const std::string &what) {
        error = path + ": " + what;
        data.clear();
        return false;
    };
    const std::string too_large =
        "too large for a replay (at most " + std::to_string(max_replay_size) + " bytes)";
    data.clear();
    // Only a plain file, as every file the game reads: a FIFO or a device could keep the
    // start waiting for ever, at the open or at a read.
    int open_error = 0;
    const int fd = open_regular_file(path, open_error);
    if (fd < 0) {
        struct stat named;
        if (open_error == 0 && stat(path.c_str(), &named) == 0 && S_ISDIR(named.st_mode))
            open_error = EISDIR;
        return fail(open_error != 0 ? std::strerror(open_error) : "not a plain file");
    }
    struct stat info;
    if (fstat(fd, &info) == 0) {
        if (static_cast<uint64_t>(info.st_size) > max_replay_size) {
            close(fd);
            return fail(too_large);
        }
        data.reserve(static_cast<std::size_t>(info.st_size) + 1);
    }
    // The magic and the format first, so that another kind of file is refused after a few
    // bytes; then the rest, up to one byte more than a replay may have.
    int read_error = read_more(fd, data, opening_size);
    std::string fault;
    if (read_error == 0 && !check_opening(data.data(), data.size(), fault)) {
        close(fd);
        return fail(fault);
    }
    if (read_error == 0)
        read_error = read_more(fd, data, max_replay_size + 1);
    close(fd);
    if (read_error != 0)
        return fail(std::strerror(read_error));
    if (data.size() > max_replay_size)
        return fail(too_large);
    if (!check_replay(data.data(), data.size(), contents, fault))
        return fail(fault);
    return true;
}

}  // namespace shardfield
