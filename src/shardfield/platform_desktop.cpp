// The desktop side of the platform seam: SDL's display is the drawing surface itself.
#include "shardfield/platform.h"

#include "shardfield/state_file.h"

#include <cerrno>
#include <cstdlib>

#include <unistd.h>

namespace shardfield {

unsigned int start_seed(unsigned int clock_seed)
{
    return clock_seed;
}

SDL_Surface *drawing_surface(SDL_Surface *display)
{
    return display;
}

SDL_Surface *display_format(SDL_Surface *picture)
{
    return SDL_DisplayFormat(picture);
}

bool display_switches()
{
    return true;
}

namespace {
int claim_fd = -1;  // the lock file whose byte 0 this copy holds, -1 while it holds none
}  // namespace

// The claim is a lock on byte 0 of "<state file>.lock", kept until the program ends; the
// file itself is never removed, since a copy that removed it while another opened it
// would leave two copies holding locks on two different files. Where no lock can be had
// for another reason (a folder that cannot be written, a file system without locks) the
// copy plays and saves as it always did: the save's fresh reading of the high score still
// keeps the larger one.
bool claim_saved_game(const char *state_path)
{
    if (claim_fd >= 0)
        close(claim_fd);  // a new claim replaces the last (the tests load again and again)
    claim_fd = -1;
    const int fd = open_state_lock(state_path, true);
    if (fd < 0)
        return true;
    const int result = lock_state_byte(fd, 0);
    if (result != 0) {
        close(fd);
        return result != EAGAIN;
    }
    claim_fd = fd;
    return true;
}

void persist_state()
{
    // The state file on disk is already where it lasts.
}

void end_program(int status)
{
    std::exit(status);
}

}  // namespace shardfield
