#include "saved/state_file.h"

#include "platform/file_lock.h"
#include "platform/platform.h"
#include "platform/printable.h"
#include "play/world.h"
#include "saved/file_write.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shardfield {

std::string state_path;
save_rule state_save_rule = save_rule::whole;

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

// What a read of the file found, before anything is stored in the world.
enum class image_read {
    no_file,        // nothing there, or something other than a regular file
    unreadable,     // a file that exists but could not be read
    other_version,  // the version line did not match (or the file ended before it)
    whole,          // the body is exactly its full length
    wrong_length,   // the body was cut short or went on past its end
};

// The body of the file (what follows the version line), one byte more than it should
// hold to tell a file that goes on past its end, and how many bytes the file held.
struct state_image {
    std::array<unsigned char, body_size + 1> body{};
    std::size_t available = 0;
    int error = 0;  // errno of an unreadable file
};

// Reads the file without touching the world. Only a regular file is read: anything else
// (a folder, a device, a FIFO, which is never waited at) counts as no file at all.
image_read read_image(const std::string &path, state_image &image)
{
    int error = 0;
    const int fd = open_regular_file(path, error);
    if (fd < 0) {
        // Only a name that leads nowhere is no file; any other failure (no permission, an
        // I/O error, no descriptor left) hides a file that may hold a game.
        if (error == 0 || error == ENOENT || error == ENOTDIR)
            return image_read::no_file;
        image.error = error;
        return image_read::unreadable;
    }
    FILE *file = fdopen(fd, "rb");
    if (file == nullptr) {
        image.error = errno;
        close(fd);
        return image_read::unreadable;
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
    image_read found = image_read::other_version;
    if (version_matches) {
        image.available = std::fread(image.body.data(), 1, image.body.size(), file);
        found = image.available == body_size ? image_read::whole : image_read::wrong_length;
    }
    if (std::ferror(file)) {
        image.error = errno != 0 ? errno : EIO;
        found = image_read::unreadable;
    }
    std::fclose(file);
    return found;
}

// Where transfer puts the high score in the body: after the five one-byte fields and the
// score.
constexpr std::size_t high_score_at = 5 + 4;

// The high score a file holds: one whose version matched, with all four bytes of the
// field there, as load_state would keep it.
bool image_high(image_read found, const state_image &image, int32_t &high)
{
    if ((found != image_read::whole && found != image_read::wrong_length) ||
        image.available < high_score_at + 4)
        return false;
    image_reader reader{image.body.data(), image.available, high_score_at};
    reader.word(high);
    return true;
}

void put_high(unsigned char *body, int32_t high)
{
    image_writer writer{body, high_score_at};
    writer.word(high);
}

// The game a file holds, for telling whether another copy has saved one: the body with the
// high score left out (a copy that saves only a higher high score changes nothing else),
// or zeros where there is no whole game. Zeros are no game to keep: what such a copy
// writes into a file of its own.
using game_bytes = std::array<unsigned char, body_size>;
constexpr game_bytes no_game{};

game_bytes game_in(image_read found, const unsigned char *body)
{
    game_bytes game{};
    if (found == image_read::whole) {
        std::memcpy(game.data(), body, body_size);
        put_high(game.data(), 0);
    }
    return game;
}

// The game this copy loaded from the file at known_path, or last saved there; a save that
// finds another game there knows that another copy saved it since. Saves to a file this
// copy never loaded (the tests') are not compared.
std::string known_path;
game_bytes known_game{};

// Is name "<state file's name>.tmp-XXXXXX", the six letters or digits being mkostemp's?
bool is_temporary_name(const char *name, const std::string &state_name)
{
    const std::string prefix = state_name + ".tmp-";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
        std::strlen(name) != prefix.size() + 6)
        return false;
    for (const char *c = name + prefix.size(); *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// A save cut short by a kill leaves its temporary file behind. Each save removes those of
// its own pattern that are plain files of this user's with no other name (a save's own file
// has one link; another is a name of some file of the player's), untouched for a minute (a
// save of another copy may be under way); links and anything else are left alone, and
// unlinking never follows a link.
void remove_stale_temporary_files()
{
    constexpr time_t stale_after_s = 60;
    const std::string folder = folder_of(state_path);
    const std::string state_name = name_of(state_path);
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent *entry = readdir(dir)) {
        struct stat info;
        if (is_temporary_name(entry->d_name, state_name) &&
            fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == geteuid() &&
            info.st_mtime < now - stale_after_s)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

bool (*make_room_for_save)() = nullptr;  // set_room_for_saves

// The image is written beside the old file under a fresh name and renamed over it only once
// it is complete on disk, so that a failure at any point leaves the old file untouched.
// A disk too full for it is given a second try once room has been made. False when it
// failed.
bool write_state_image(const unsigned char *image, std::size_t size)
{
    remove_stale_temporary_files();
    for (bool room_made = false;; room_made = true) {
        replacement_file file;
        if (begin_replacement(state_path, file) &&
            commit_replacement(file, write_all(file.fd, image, size) ? 0 : errno))
            return true;
        const bool full = errno == ENOSPC || errno == EDQUOT;
        if (!full || room_made || make_room_for_save == nullptr || !make_room_for_save())
            return false;
    }
}

// The lock for the moment of a save, byte 1 of the lock file, so that two copies saving at
// once (both told to end as the session closes) each read what the other wrote. The lock
// file is made by claim_saved_game; without it (the browser, a folder that cannot be
// written) saves go unlocked. Waits a few seconds at most for a copy stuck in its save.
// The descriptor to close once saved, or -1.
int lock_saves()
{
    const int fd = open_lock_file(state_lock_path(state_path), false);
    if (fd < 0)
        return -1;
    for (int tries = 0; tries < 500; ++tries) {
        const int result = lock_file_byte(fd, 1);
        if (result != EAGAIN)
            break;  // taken, or locks do not work here
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return fd;  // closing it lets the lock go, taken or not
}

// What this copy may save, for the warnings: "the game and the scores were" or "the high
// score was".
const char *what_was_not_saved()
{
    return state_save_rule == save_rule::whole ? "the game and the scores were"
                                               : "the high score was";
}

void report_not_saved()
{
    struct stat old_file;
    if (stat(state_path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode))
        std::fprintf(stderr, "Warning: %s not saved; %s is kept as it was.\n",
                     what_was_not_saved(), printable(state_path).c_str());
    else
        std::fprintf(stderr, "Warning: %s not saved.\n", what_was_not_saved());
}

// Builds the image this copy is to write over the file found on disk, false when there is
// nothing to write. The whole state keeps the larger high score of the two; a copy that
// holds no claim writes the file's own game back with its higher high score in it, or a
// file holding nothing but that score where there is no game to keep.
bool image_to_save(image_read found, state_image &on_disk,
                   std::array<unsigned char, state_file_size> &image)
{
    std::memcpy(image.data(), state_header, 22);
    std::memcpy(image.data() + 22, state_version, 10);
    image[32] = '\n';
    int32_t file_high = 0;
    const bool file_has_high = image_high(found, on_disk, file_high);
    if (state_save_rule == save_rule::whole) {
        if (file_has_high && file_high > play::high)
            play::high = file_high;  // another copy's, saved since this one started
        image_writer writer{image.data() + header_size};
        transfer(writer);
        return true;
    }
    if (file_has_high && file_high >= play::high)
        return false;
    if (found == image_read::whole)
        std::memcpy(image.data() + header_size, on_disk.body.data(), body_size);
    else
        std::memset(image.data() + header_size, 0, body_size);  // nothing pending, no score
    put_high(image.data() + header_size, play::high);
    return true;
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

void set_room_for_saves(bool (*make_room)())
{
    make_room_for_save = make_room;
}

std::string state_lock_path(const std::string &state_file)
{
    return state_file + ".lock";
}

namespace {

// read_state_file, keeping what it read.
image_read read_into_world(const std::string &path, state_image &image)
{
    const image_read found = read_image(path, image);
    if (found == image_read::other_version)
        std::fputs("Shardfield state file format has been updated.\n"
                   "Old game state is unreadable.  Sorry!\n",
                   stderr);
    if (found == image_read::whole || found == image_read::wrong_length) {
        image_reader reader{image.body.data(), std::min(image.available, body_size)};
        transfer(reader);
    }
    return found;
}

}  // namespace

state_read read_state_file(const std::string &path, int *error)
{
    state_image image;
    switch (read_into_world(path, image)) {
    case image_read::no_file:
        return state_read::nothing;
    case image_read::unreadable:
        if (error != nullptr)
            *error = image.error;
        return state_read::unreadable;
    case image_read::other_version:
        return state_read::nothing;
    case image_read::whole:
        return state_read::whole;
    case image_read::wrong_length:
        return state_read::wrong_length;
    }
    return state_read::nothing;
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
    state_save_rule = save_rule::whole;
    state_path = home_state_path();
    if (state_path.empty()) {
        report_no_home();
        return;
    }
    if (!claim_saved_game(state_lock_path(state_path).c_str())) {
        state_save_rule = save_rule::high_score_only;
        std::fprintf(stderr,
                     "Warning: another copy of the game is running on the saved game in %s;"
                     " this one will not save its game, only a higher high score.\n",
                     printable(state_path).c_str());
    }
    state_image image;
    const image_read found = read_into_world(state_path, image);
    known_path = state_path;
    known_game = game_in(found, image.body.data());
    if (found == image_read::unreadable) {
        state_save_rule = save_rule::nothing;
        std::fprintf(stderr,
                     "Warning: the saved game in %s could not be read (%s); it is left as it"
                     " is, and this run will save nothing.\n",
                     printable(state_path).c_str(), std::strerror(image.error));
    } else if (found == image_read::wrong_length ||
               (found == image_read::whole && !saved_game_is_sound())) {
        drop_saved_game();
        std::fprintf(stderr,
                     "Warning: the saved game in %s is damaged and has been dropped;"
                     " the scores are kept.\n",
                     printable(state_path).c_str());
    }
}

void save_state()
{
    if (state_path.empty())
        return;
    if (state_save_rule == save_rule::nothing) {
        std::fprintf(stderr,
                     "Warning: nothing was saved, so that %s, which could not be read, is"
                     " left as it was.\n",
                     printable(state_path).c_str());
        return;
    }

    // A write past a file-size limit must fail with EFBIG and be reported, not end the
    // program with SIGXFSZ before the old file is safe.
    const struct sigaction before = ignore_file_size_signal();
    const int save_lock = lock_saves();

    // Read again just before writing: another copy may have saved a higher high score, or,
    // where the lock could not keep it from running on the same saved game, a game of its
    // own, which this copy's must not replace.
    state_image on_disk;
    const image_read found = read_image(state_path, on_disk);
    std::array<unsigned char, state_file_size> image{};
    bool game_kept = false;  // another copy's, found at this save
    if (found == image_read::unreadable) {
        std::fprintf(stderr,
                     "Warning: the saved game in %s could not be read again before saving"
                     " (%s); it is left as it is.\n",
                     printable(state_path).c_str(), std::strerror(on_disk.error));
        report_not_saved();
    } else {
        const game_bytes there = game_in(found, on_disk.body.data());
        if (state_save_rule == save_rule::whole && known_path == state_path &&
            there != known_game && there != no_game) {
            state_save_rule = save_rule::high_score_only;
            game_kept = true;
            std::fprintf(stderr,
                         "Warning: another copy of the game has saved its game in %s since this"
                         " one loaded it; that game is kept, and only a higher high score of"
                         " this one's is saved.\n",
                         printable(state_path).c_str());
        }
        game_bytes left = there;  // what the file holds after this save
        if (image_to_save(found, on_disk, image)) {
            if (write_state_image(image.data(), image.size()))
                left = game_in(image_read::whole, image.data() + header_size);
            else
                report_not_saved();
        }
        if (known_path == state_path)
            known_game = left;
    }
    if (state_save_rule == save_rule::high_score_only && play::game_pending == 1 && !game_kept)
        std::fprintf(stderr,
                     "Warning: the game in progress was not saved: another copy of the game"
                     " holds the saved game in %s.\n",
                     printable(state_path).c_str());

    if (save_lock >= 0)
        close(save_lock);
    restore_file_size_signal(before);
}

}  // namespace shardfield
