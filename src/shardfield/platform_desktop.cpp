// The desktop side of the platform seam: SDL's display is the drawing surface itself.
#include "shardfield/platform.h"

#include <cstdlib>
#include <cstring>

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

bool claim_saved_game(const char *)
{
    return true;  // claimed by state_file for now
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

uint16_t portable_key(SDLKey key)
{
    return static_cast<uint16_t>(key);
}

SDLKey native_key(uint16_t key)
{
    return static_cast<SDLKey>(key);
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
