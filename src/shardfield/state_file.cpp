#include "shardfield/state_file.h"

#include "play/world.h"
#include "shardfield/file_write.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shardfield {

std::string state_path;

namespace {

constexpr std::size_t header_size = 22 + 11;  // the two text lines
constexpr std::size_t body_size = state_file_size - header_size;

static_assert(std::char_traits<char>::length(state_header) == 22);
static_assert(std::char_traits<char>::length(state_version) + 1 == 11);
// Five one-byte fields, seven four-byte fields, then the pools word by word.
static_assert(body_size == 5 + 7 * 4 + sizeof play::bullets + sizeof play::asteroids +
                               sizeof play::bits);

// Stores fields into a byte image: one-byte fields as their low 8 bits, the others as
// 32-bit two's complement, least significant byte first.
struct image_writer {
    unsigned char *bytes;
    std::size_t offset = 0;

    void byte(const int32_t &value) { bytes[offset++] = static_cast<unsigned char>(value & 0xff); }
    // Level and lives can pass 255 in a long game; the byte keeps the most it can hold, so
    // the game resumes at level 255 or with 255 lives instead of being lost.
    void count(const int32_t &value) { byte(value > 255 ? 255 : value); }
    void word(const int32_t &value)
    {
        const auto bits = static_cast<uint32_t>(value);
        for (int k = 0; k < 4; ++k)
            bytes[offset++] = static_cast<unsigned char>(bits >> (8 * k));
    }
};

// Reads fields back from the first `available` bytes of an image. A one-byte field past the
// end becomes -1 (what the single-byte read returns at the end of the file); a four-byte
// field replaces the value only when all four of its bytes are there, so that a file cut
// inside the high score cannot make one up.
struct image_reader {
    const unsigned char *bytes;
    std::size_t available;
    std::size_t offset = 0;

    void byte(int32_t &value)
    {
        value = offset < available ? bytes[offset] : -1;
        ++offset;
    }
    void count(int32_t &value) { byte(value); }
    void word(int32_t &value)
    {
        if (offset + 4 <= available) {
            uint32_t bits = 0;
            for (int k = 0; k < 4; ++k)
                bits |= uint32_t{bytes[offset + k]} << (8 * k);
            value = static_cast<int32_t>(bits);
        }
        offset += 4;
    }
};

// Every saved field in file order; the one place that knows the layout.
template <typename Codec> void transfer(Codec &codec)
{
    codec.byte(play::game_pending);
    codec.count(play::lives);
    codec.count(play::level);
    codec.byte(play::player_alive);
    codec.byte(play::player_die_timer);
    codec.word(play::score);
    codec.word(play::high);
    codec.word(play::x);
    codec.word(play::y);
    codec.word(play::xm);
    codec.word(play::ym);
    codec.word(play::angle);
    for (play::bullet_type &bullet : play::bullets) {
        codec.word(bullet.timer);
        codec.word(bullet.x);
        codec.word(bullet.y);
        codec.word(bullet.xm);
        codec.word(bullet.ym);
    }
    for (play::asteroid_type &asteroid : play::asteroids) {
        codec.word(asteroid.alive);
        codec.word(asteroid.size);
        codec.word(asteroid.x);
        codec.word(asteroid.y);
        codec.word(asteroid.xm);
        codec.word(asteroid.ym);
        codec.word(asteroid.angle);
        codec.word(asteroid.angle_m);
        for (render::shape_type &vertex : asteroid.shape) {
            codec.word(vertex.radius);
            codec.word(vertex.angle);
        }
    }
    for (play::bit_type &bit : play::bits) {
        codec.word(bit.timer);
        codec.word(bit.x);
        codec.word(bit.y);
        codec.word(bit.xm);
        codec.word(bit.ym);
    }
}

bool within(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

bool ship_is_sound()
{
    using namespace play;
    // A ship in play has no die timer running and is one of the lives: a live ship with
    // none would crash into lives -1.
    if (player_alive == 1 && (player_die_timer != 0 || lives < 1))
        return false;
    return within(player_alive, 0, 1) && within(player_die_timer, 0, 100) &&
           within(lives, 0, max_lives) && within(level, 1, max_level) &&
           within(score, 0, max_score) && within(x, 0, playfield_width * subpixels - 1) &&
           within(y, 0, playfield_height * subpixels - 1) && within(angle, 0, 359);
}

// A bullet slot is moved once more after a new level has set its timer to 0, whatever it
// held, so every slot must be sound; the game only ever leaves positions wrapped.
bool bullet_is_sound(const play::bullet_type &bullet)
{
    return within(bullet.timer, -1, 50) && within(bullet.x, 0, play::playfield_width - 1) &&
           within(bullet.y, 0, play::playfield_height - 1);
}

// A free asteroid slot is never read again until it is spawned over.
bool asteroid_is_sound(const play::asteroid_type &asteroid)
{
    if (asteroid.alive == 0)
        return true;
    if (asteroid.alive != 1 || !within(asteroid.size, 1, 4) ||
        !within(asteroid.x, 0, play::playfield_width - 1) ||
        !within(asteroid.y, 0, play::playfield_height - 1) || !within(asteroid.angle, 0, 359) ||
        !within(asteroid.angle_m, -3, 2))
        return false;
    for (int k = 0; k < render::asteroid_vertices; ++k) {
        const render::shape_type &vertex = asteroid.shape[k];
        if (!within(vertex.radius, 0, 2) || !within(vertex.angle, 60 * k, 60 * k + 39))
            return false;
    }
    return true;
}

// A free debris slot (timer 0 or below) is never moved or drawn. A live particle has been
// moved and wrapped by the end of its first frame; before that it may lie up to 40 pixels
// past an edge, where a spray starts.
bool bit_is_sound(const play::bit_type &bit)
{
    if (bit.timer > 16)
        return false;
    if (bit.timer <= 0)
        return true;
    return within(bit.x, -40, play::playfield_width + 39) &&
           within(bit.y, -40, play::playfield_height + 39);
}

void report_no_home()
{
    std::fputs("Warning: no home directory (HOME is unset and there is no password entry);"
               " the game state is neither loaded nor saved.\n",
               stderr);
}

// The image is written beside the old file under a fresh name and renamed over it only once
// it is complete on disk, so that a failure at any point leaves the old file untouched.
void write_state_image(const unsigned char *image, std::size_t size)
{
    replacement_file file;
    if (begin_replacement(state_path, file))
        commit_replacement(file, write_all(file.fd, image, size) ? 0 : errno);
}

}  // namespace

std::string home_state_path()
{
    std::string home;
    if (const char *value = std::getenv("HOME"))
        home = value;
    if (home.empty())
        if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    if (home.empty())
        return "";
    return home + "/.shardfield-state";
}

state_read read_state_file(const std::string &path)
{
    // Opened without blocking, so that a FIFO in the file's place cannot hold up the start;
    // only a regular file is read, anything else counts as no file at all.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return state_read::nothing;
    struct stat info;
    FILE *file = nullptr;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !(file = fdopen(fd, "rb"))) {
        close(fd);
        return state_read::nothing;
    }

    // The header line is read and ignored. A line longer than the buffer is read in pieces,
    // so the version read below may then come from inside the first line; that is intended.
    char line[256];
    bool version_matches = false;
    if (std::fgets(line, sizeof line, file) && std::fgets(line, sizeof line, file)) {
        const std::size_t length = std::strlen(line);
        if (length > 0) {
            line[length - 1] = '\0';  // the newline, or whatever stands in its place
            version_matches = std::strcmp(line, state_version) == 0;
        }
    }
    if (!version_matches) {
        // A file that cannot be read at all (an I/O error) is passed over quietly.
        if (!std::ferror(file))
            std::fputs("Shardfield state file format has been updated.\n"
                       "Old game state is unreadable.  Sorry!\n",
                       stderr);
        std::fclose(file);
        return state_read::nothing;
    }

    // One byte more than the body tells a file that goes on past its end.
    std::array<unsigned char, body_size + 1> body{};
    const std::size_t available = std::fread(body.data(), 1, body.size(), file);
    std::fclose(file);
    image_reader reader{body.data(), std::min(available, body_size)};
    transfer(reader);
    return available == body_size ? state_read::whole : state_read::wrong_length;
}

bool saved_game_is_sound()
{
    if (!within(play::game_pending, 0, 1))
        return false;
    if (play::game_pending == 1 && !ship_is_sound())
        return false;
    for (const play::bullet_type &bullet : play::bullets)
        if (!bullet_is_sound(bullet))
            return false;
    for (const play::asteroid_type &asteroid : play::asteroids)
        if (!asteroid_is_sound(asteroid))
            return false;
    for (const play::bit_type &bit : play::bits)
        if (!bit_is_sound(bit))
            return false;
    return true;
}

void drop_saved_game()
{
    play::game_pending = 0;
    play::lives = 0;
    play::level = 0;
    play::player_alive = 0;
    play::player_die_timer = 0;
    play::x = play::y = play::xm = play::ym = play::angle = 0;
    play::bullets = {};
    play::asteroids = {};
    play::bits = {};
}

void load_state()
{
    play::score = 0;
    play::high = 0;
    play::game_pending = 0;
    state_path = home_state_path();
    if (state_path.empty()) {
        report_no_home();
        return;
    }
    const state_read read = read_state_file(state_path);
    if (read == state_read::wrong_length || (read == state_read::whole && !saved_game_is_sound())) {
        drop_saved_game();
        std::fprintf(stderr,
                     "Warning: the saved game in %s is damaged and has been dropped;"
                     " the scores are kept.\n",
                     state_path.c_str());
    }
}

void save_state()
{
    if (state_path.empty())
        return;

    std::array<unsigned char, state_file_size> image{};
    std::memcpy(image.data(), state_header, 22);
    std::memcpy(image.data() + 22, state_version, 10);
    image[32] = '\n';
    image_writer writer{image.data() + header_size};
    transfer(writer);

    // A write past a file-size limit must fail with EFBIG and be reported, not end the
    // program with SIGXFSZ before the old file is safe.
    const struct sigaction before = ignore_file_size_signal();
    write_state_image(image.data(), image.size());
    restore_file_size_signal(before);
}

}  // namespace shardfield
