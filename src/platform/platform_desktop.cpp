// The desktop side of the platform seam (the window and its picture are platform/display).
#include "platform/platform.h"

#include "platform/file_lock.h"
#include "platform/printable.h"
#include "render/target.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shardfield {

SDL_Surface *drawing_surface(SDL_Surface *display)
{
    return display;
}

SDL_Surface *display_format(SDL_Surface *picture)
{
    // The picture the game draws into is 5-6-5, as SDL makes a 16-bit display: converted
    // to it, the background is what SDL_DisplayFormat made of it for such a display.
    if (render::screen == nullptr)
        return SDL_DisplayFormat(picture);
    return SDL_ConvertSurface(picture, render::screen->format, SDL_SWSURFACE);
}

SDL_Surface *load_picture(FILE *file, const char *path)
{
    SDL_RWops *source = SDL_RWFromFP(file, 1);
    if (source == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    // As IMG_Load does: the name's extension tells the type where the bytes do not.
    const char *dot = std::strrchr(path, '.');
    return IMG_LoadTyped_RW(source, 1, dot != nullptr ? const_cast<char *>(dot + 1) : nullptr);
}

bool display_switches()
{
    return true;
}

namespace {
int claim_fd = -1;  // the lock file whose byte 0 this copy holds, -1 while it holds none
}  // namespace

// The claim is a lock on byte 0 of the lock file, kept until the program ends; the
// file itself is never removed, since a copy that removed it while another opened it
// would leave two copies holding locks on two different files. Where no lock can be had
// (something else at the lock's name, which is said, a folder that cannot be written, a
// file system without locks) the copy plays and saves as it always did: each save reads
// the file again, keeps the larger high score and never replaces a game that another
// copy saved meanwhile.
bool claim_saved_game(const char *lock_path)
{
    if (claim_fd >= 0)
        close(claim_fd);  // a new claim replaces the last (the tests load again and again)
    claim_fd = -1;
    const int fd = open_lock_file(lock_path, true);
    if (fd < 0) {
        struct stat there;
        if (lstat(lock_path, &there) == 0 &&
            (!S_ISREG(there.st_mode) || there.st_uid != geteuid()))
            std::fprintf(stderr,
                         "Warning: the lock file %s is not a plain file of yours; copies of"
                         " the game running at once are not told of each other, though none"
                         " overwrites a game another has saved.\n",
                         printable(lock_path).c_str());
        return true;
    }
    const int result = lock_file_byte(fd, 0);
    if (result != 0) {
        close(fd);
        return result != EAGAIN;
    }
    claim_fd = fd;
    return true;
}

namespace {

// A generator state of ours to switch to for a moment: glibc writes the position of the
// state it leaves into that state's first word (the rear tap's index times 5, plus its
// type, 3), so that its words can then be read as they stand. The position word of this
// one says type 3, rear tap 0; its words are never drawn from.
alignas(8) char spare_state[4 * (1 + generator_words)] = {3};

}  // namespace

void generator_state(uint32_t (&words)[generator_words])
{
    char *live = setstate(spare_state);
    uint32_t stored[1 + generator_words];
    std::memcpy(stored, live, sizeof stored);
    setstate(live);
    const uint32_t rear = stored[0] / 5;
    for (int i = 0; i < generator_words; ++i)
        words[i] = stored[1 + (rear + i) % generator_words];
}

namespace {

// The state a watched replay draws from while the run's own is set aside: glibc keeps the
// run's words and their position where they are (setstate writes the position into the
// state it leaves), so taking it back is one more setstate. Made a type 3 state, as the
// run's is, by its first word; srand then seeds it.
alignas(8) char watched_state[4 * (1 + generator_words)] = {3};
char *run_state = nullptr;  // the run's state while it is set aside, else null

}  // namespace

void set_generator_aside()
{
    run_state = setstate(watched_state);
}

void take_generator_back()
{
    if (run_state != nullptr)
        setstate(run_state);
    run_state = nullptr;
}

uint16_t portable_key(SDLKey key)
{
    return static_cast<uint16_t>(key);
}

SDLKey native_key(uint16_t key)
{
    return static_cast<SDLKey>(key);
}

int dpad_way(const SDL_JoyButtonEvent &)
{
    return 0;
}

bool gamepads_shown_late()
{
    return false;
}

bool has_settings_file()
{
    return true;
}

bool (*controls_card_shower())(bool, const char *)
{
    return nullptr;  // the game draws the card in its window
}

void persist_state()
{
    // The state file on disk is already where it lasts.
}

// The table's own lock keeps the copies of the game apart (scores/table_file); the files
// are where they last.
void begin_scores_change() {}
void end_scores_change() {}
void persist_kept_replay(const std::string &) {}
void forget_kept_replay(const std::string &) {}
void fetch_kept_replay(const std::string &) {}

std::string replay_name_tag()
{
    return "";
}

std::string login_name()
{
    if (const passwd *entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    for (const char *variable : {"LOGNAME", "USER"})
        if (const char *value = std::getenv(variable); value != nullptr)
            return value;
    return "";
}

void note_game_over(int32_t, int32_t)
{
    // Nothing offers to send a run from the desktop: the player sends the --record file.
}

void end_program(int status)
{
    std::exit(status);
}

}  // namespace shardfield
