// The browser side of the platform seam, built only by the web build (web/CMakeLists.txt).
//
// The browser's SDL 1.2 keeps every surface it makes as a 32-bit RGBA canvas, whatever
// depth is asked for, and its SDL_MapRGB always answers in that format. So the game draws
// into a 480x272 5-6-5 surface of its own, made here, exactly as on the desktop; the few
// SDL calls the game makes on that surface (SDL_MapRGB, SDL_FillRect, SDL_Flip) and the
// missing SDL_DisplayFormat have native versions below, and SDL_Flip widens the frame into
// the page's canvas. The browser's C library has another rand(): glibc's sequence stands in
// for it, so that a seed gives the same game as on the desktop.
#include "platform/platform.h"

#include "platform/glibc_random.h"
#include "play/game.h"
#include "render/changes.h"
#include "render/target.h"

#include <SDL_image.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace shardfield {

namespace {

using render::screen_height;
using render::screen_width;

constexpr int pixels = screen_width * screen_height;

// The 5-6-5 format of the desktop's display, with SDL 1.2's losses and shifts.
SDL_PixelFormat format_565 = [] {
    SDL_PixelFormat f{};
    f.format = SDL_PIXELFORMAT_RGB565;
    f.BitsPerPixel = 16;
    f.BytesPerPixel = 2;
    f.Rmask = 0xF800;
    f.Gmask = 0x07E0;
    f.Bmask = 0x001F;
    f.Rloss = 3;
    f.Gloss = 2;
    f.Bloss = 3;
    f.Aloss = 8;
    f.Rshift = 11;
    f.Gshift = 5;
    f.refcount = 1;
    return f;
}();

Uint16 frame_pixels[pixels];       // what the game draws into
Uint16 background_pixels[pixels];  // the background, converted once
Uint8 canvas_pixels[pixels * 4];   // the frame widened to RGBA for the canvas

SDL_Surface surface_565(Uint16 *memory)
{
    SDL_Surface s{};
    s.flags = SDL_SWSURFACE;  // nothing to lock
    s.format = &format_565;
    s.w = screen_width;
    s.h = screen_height;
    s.pitch = screen_width * 2;
    s.pixels = memory;
    s.clip_rect = {0, 0, screen_width, screen_height};
    // One reference is held here for good: the browser's SDL_FreeSurface, which knows only
    // its own canvas surfaces, then just drops the caller's.
    s.refcount = 2;
    return s;
}

SDL_Surface frame_surface = surface_565(frame_pixels);
SDL_Surface background_surface = surface_565(background_pixels);

bool is_ours(const SDL_Surface *s)
{
    return s == &frame_surface || s == &background_surface;
}

// Widening of one channel: its bits repeated into the low bits, as the desktop's SDL does
// when it shows a 16-bit surface (0 stays 0, full stays 255).
constexpr Uint8 widen(unsigned value, int bits)
{
    return Uint8(value << (8 - bits) | value >> (2 * bits - 8));
}

// Columns x..x+w-1 of rows y..y+h-1 of the frame into canvas_pixels.
void widen_frame(int x, int y, int w, int h)
{
    for (int row = y; row < y + h; ++row) {
        const Uint16 *in = frame_pixels + row * screen_width + x;
        Uint8 *out = canvas_pixels + (row * screen_width + x) * 4;
        for (int i = 0; i < w; ++i, out += 4) {
            const unsigned p = in[i];
            out[0] = widen(p >> 11, 5);
            out[1] = widen((p >> 5) & 0x3F, 6);
            out[2] = widen(p & 0x1F, 5);
            out[3] = 255;
        }
    }
}

int flips = 0;      // frames shown since the start, title and game alike
// The browser's C library starts with a umask of 0777, which would give a new state file
// no permission bits at all, and its file system then refuses to read it back. A new file
// gets what a desktop's usual umask leaves.
[[maybe_unused]] const mode_t startup_umask = umask(022);

bool slept = true;  // the frame loop has slept since the last flip
int32_t told_playing = 0;  // what the page last heard of play::playing

EM_JS(int, page_is_test, (), { return Module['shardfieldTest'] ? 1 : 0; });

// Whether the game is in play or on its title, for the page's hints (the title's "tap
// START" is no hint in play).
EM_JS(void, page_in_play, (int playing), {
    document.documentElement.classList.toggle('in-play', playing !== 0);
});

// The canvas from canvas_pixels: all of it (n < 0), or n rectangles of it, four ints each
// (x, y, w, h) from `parts` on. A canvas whose context was lost and given back is blank:
// it gets all of it again.
EM_JS(void, show_frame, (const Uint8 *rgba, int width, int height, const int *parts, int n), {
    const canvas = Module['canvas'];
    if (!canvas.shardfieldWatched) {
        canvas.shardfieldWatched = true;
        canvas.addEventListener('contextrestored', () => { canvas.shardfieldBlank = true; });
    }
    const view = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    const image = new ImageData(view, width, height);
    const context = canvas.getContext('2d');
    const shown = Module['shownParts'];  // the page's sharp picture follows the canvas
    if (n < 0 || canvas.shardfieldBlank) {
        canvas.shardfieldBlank = false;
        context.putImageData(image, 0, 0);
        if (shown)
            shown(null);
        return;
    }
    for (let i = 0, at = parts >> 2; i < n; i++, at += 4)
        context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]);
    if (shown && n > 0)
        shown(HEAP32.subarray(parts >> 2, (parts >> 2) + 4 * n));
});

// With ?test, the page's driver lets the game run up to a given frame and inspects it.
EM_ASYNC_JS(void, wait_for_driver, (int frame), { await Module['shardfieldGate'](frame); });

// The page asked the other tabs before the game started (web/store.js).
EM_JS(int, page_claimed_saved_game, (), { return Module['shardfieldClaimed'] === false ? 0 : 1; });

EM_JS(void, page_persist_state, (), {
    if (Module['persistState'])
        Module['persistState']();
});

// "-" and six letters and digits, the same for the tab's whole life.
EM_JS(void, page_tab_tag, (char *tag, int size), {
    if (!Module['tabTag']) {
        const digits = 'abcdefghijklmnopqrstuvwxyz0123456789';
        const random = crypto.getRandomValues(new Uint8Array(6));
        Module['tabTag'] = '-' + Array.from(random, n => digits[n % digits.length]).join("");
    }
    stringToUTF8(Module['tabTag'], tag, size);
});

EM_ASYNC_JS(void, page_scores_change_begins, (), {
    if (Module['scoresChangeBegins'])
        await Module['scoresChangeBegins']();
});

EM_ASYNC_JS(void, page_scores_change_ends, (), {
    if (Module['scoresChangeEnds'])
        await Module['scoresChangeEnds']();
});

EM_JS(void, page_keep_replay, (const char *name), {
    if (Module['keepReplay'])
        Module['keepReplay'](UTF8ToString(name));
});

EM_JS(void, page_forget_replay, (const char *name), {
    if (Module['forgetReplay'])
        Module['forgetReplay'](UTF8ToString(name));
});

// The name is read before the wait: the game's memory may move meanwhile.
EM_ASYNC_JS(void, page_fetch_replay, (const char *name), {
    const replay = UTF8ToString(name);
    if (Module['fetchReplay'])
        await Module['fetchReplay'](replay);
});

EM_JS(void, page_game_over, (int score, int level), {
    if (Module['gameOver'])
        Module['gameOver'](score, level);
});

}  // namespace

SDL_Surface *drawing_surface(SDL_Surface *display)
{
    // The display itself stays the page's canvas, which only SDL_Flip below draws into.
    return display ? &frame_surface : nullptr;
}

SDL_Surface *display_format(SDL_Surface *picture)
{
    if (!picture || picture->w != screen_width || picture->h != screen_height) {
        SDL_SetError("the background must be %dx%d", screen_width, screen_height);
        return nullptr;
    }
    // The browser decodes pictures into RGBA bytes; each channel keeps its top bits, as
    // the desktop's conversion to 5-6-5 does. IMG_Load hands the picture over with its
    // pixels already read back from the canvas it was decoded into; a lock would read the
    // canvas once more (which the browser warns about) for the same bytes.
    if (SDL_MUSTLOCK(picture) && SDL_LockSurface(picture) < 0)
        return nullptr;
    if (!picture->pixels) {
        SDL_SetError("the background has no pixels");
        return nullptr;
    }
    const auto *rows = static_cast<const Uint8 *>(picture->pixels);
    for (int y = 0; y < screen_height; ++y) {
        const Uint8 *in = rows + y * picture->pitch;
        for (int x = 0; x < screen_width; ++x, in += 4)
            background_pixels[y * screen_width + x] =
                Uint16((in[0] >> 3) << 11 | (in[1] >> 2) << 5 | in[2] >> 3);
    }
    if (SDL_MUSTLOCK(picture))
        SDL_UnlockSurface(picture);
    return &background_surface;
}

SDL_Surface *load_picture(FILE *file, const char *path)
{
    std::fclose(file);
    return IMG_Load(path);  // by its name: the browser has decoded it
}

bool display_switches()
{
    return false;
}

void remember_window_place()
{
    // The page has no window to place.
}

bool settle_display(int)
{
    return false;  // the page sizes the canvas itself
}

bool claim_saved_game(const char *)
{
    return page_claimed_saved_game() != 0;
}

long largest_window_icon()
{
    return 0;  // the page has no window icon to limit
}

void save_on_lost_display(void (*)())
{
    // The page's display cannot go away under the game.
}

void persist_state()
{
    page_persist_state();
}

// The score table and its replays in the page's storage (web/store.js), which every tab of
// the site shares: a change waits for the other tabs' (a Web Lock) and takes in the table
// they stored, before the game reads it; once the game has written it, the table goes to
// the storage. Each waits for the page (ASYNCIFY): the frame in which a game ended holds
// for as long.
void begin_scores_change()
{
    page_scores_change_begins();
}

void end_scores_change()
{
    page_scores_change_ends();
}

void persist_kept_replay(const std::string &name)
{
    page_keep_replay(name.c_str());
}

void forget_kept_replay(const std::string &name)
{
    page_forget_replay(name.c_str());
}

void fetch_kept_replay(const std::string &name)
{
    page_fetch_replay(name.c_str());
}

std::string login_name()
{
    return "";  // the page asks the player instead
}

std::string replay_name_tag()
{
    char tag[16];
    page_tab_tag(tag, sizeof tag);
    return tag;
}

void note_game_over(int32_t score, int32_t level)
{
    page_game_over(score, level);
}

void generator_state(uint32_t (&words)[generator_words])
{
    glibc_state(words);
}

void set_generator_aside()
{
    glibc_set_aside();
}

void take_generator_back()
{
    glibc_take_back();
}

namespace {

// The browser's SDL gives the keys that stand for no character a scancode (USB HID's
// numbering) with 1 << 10 set, where SDL 1.2 has a symbol of its own for each.
constexpr int scancode_key = 1 << 10;
struct key_pair {
    uint16_t scancode;
    uint16_t sdl12;
};
constexpr key_pair scancode_keys[] = {
    {57, 301},  {58, 282},  {59, 283},  {60, 284},  {61, 285},  {62, 286},  {63, 287},
    {64, 288},  {65, 289},  {66, 290},  {67, 291},  {68, 292},  {69, 293},  {70, 316},
    {71, 302},  {72, 19},   {73, 277},  {74, 278},  {75, 280},  {76, 127},  {77, 279},
    {78, 281},  {79, 275},  {80, 276},  {81, 274},  {82, 273},  {83, 300},  {84, 267},
    {85, 268},  {86, 269},  {87, 270},  {88, 271},  {89, 257},  {90, 258},  {91, 259},
    {92, 260},  {93, 261},  {94, 262},  {95, 263},  {96, 264},  {97, 265},  {98, 256},
    {99, 266},  {101, 319}, {103, 272}, {104, 294}, {105, 295}, {106, 296}, {224, 306},
    {225, 304}, {226, 308}, {227, 311}, {228, 305}, {229, 303}, {230, 307}, {231, 312},
};
constexpr int sdl12_symbols = 323;  // SDL 1.2's SDLK_LAST

}  // namespace

uint16_t portable_key(SDLKey key)
{
    const int code = static_cast<int>(key);
    if ((code & scancode_key) != 0) {
        for (const key_pair &pair : scancode_keys)
            if (pair.scancode == (code & ~scancode_key))
                return pair.sdl12;
        return 0;
    }
    return code >= 0 && code < sdl12_symbols ? static_cast<uint16_t>(code) : 0;
}

SDLKey native_key(uint16_t key)
{
    // Pause, Delete and Print Screen come as their SDL 1.2 numbers; the pairs for them
    // serve only the other way.
    if (key < 256 || key == 316)
        return static_cast<SDLKey>(key);
    for (const key_pair &pair : scancode_keys)
        if (pair.sdl12 == key)
            return static_cast<SDLKey>(pair.scancode | scancode_key);
    return static_cast<SDLKey>(key);
}

namespace {

// Whether the page's gamepad of this index lays its buttons out as the standard gamepad
// does (the W3C's "standard" mapping): only then are buttons 12 to 15 its d-pad.
EM_JS(int, pad_is_standard, (int index), {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    const pad = pads[index];
    return pad && pad.mapping === 'standard' ? 1 : 0;
});

// The page's card of the controls (web/card.js), given the game's text of them.
EM_JS(int, page_card, (int open, const char *text), {
    if (!Module['showControls'])
        return 0;
    Module['showControls'](open ? UTF8ToString(text) : null);
    return 1;
});

bool show_card_on_page(bool open, const char *text)
{
    return page_card(open ? 1 : 0, text) != 0;
}

}  // namespace

bool gamepads_shown_late()
{
    return true;
}

bool has_settings_file()
{
    return false;
}

bool (*controls_card_shower())(bool, const char *)
{
    return show_card_on_page;
}

int dpad_way(const SDL_JoyButtonEvent &button)
{
    constexpr int first = 12;  // up, down, left, right
    constexpr int ways[] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
    if (button.button < first || button.button >= first + 4 || !pad_is_standard(button.which))
        return 0;
    return ways[button.button - first];
}

void end_program(int status)
{
    // exit() tells the page (Module.onExit) even after main has slept.
    std::exit(status);
}

}  // namespace shardfield

// glibc's rand() and srand() in place of the C library's.
extern "C" int rand(void)
{
    return shardfield::glibc_rand();
}

extern "C" void srand(unsigned int seed)
{
    shardfield::glibc_srand(seed);
}

// The browser's fsync copies the whole mount to IndexedDB through an asynchronous syncfs,
// which has to sleep; but the page also saves from its hide and close handlers, where
// nothing can sleep. The file is in memory either way, and persist_state hands it to the
// storage.
extern "C" int fsync(int)
{
    return 0;
}

// The browser's SDL_Quit has nothing to shut down here but says so on the page, among
// the game's own texts; the page and its canvas stay as they are.
extern "C" void SDL_Quit(void) {}

// The SDL calls the game makes on its own 5-6-5 surfaces.

extern "C" Uint32 SDL_MapRGB(const SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b)
{
    return Uint32(r >> format->Rloss) << format->Rshift |
           Uint32(g >> format->Gloss) << format->Gshift |
           Uint32(b >> format->Bloss) << format->Bshift | format->Amask;
}

extern "C" int SDL_FillRect(SDL_Surface *surface, const SDL_Rect *rect, Uint32 colour)
{
    if (!shardfield::is_ours(surface))
        return -1;  // the game fills only its own surfaces
    const SDL_Rect &clip = surface->clip_rect;
    const SDL_Rect area = rect ? *rect : clip;
    const int left = std::max(area.x, clip.x), right = std::min(area.x + area.w, clip.x + clip.w);
    const int top = std::max(area.y, clip.y), bottom = std::min(area.y + area.h, clip.y + clip.h);
    auto *rows = static_cast<Uint8 *>(surface->pixels);
    for (int y = top; y < bottom; ++y) {
        auto *row = reinterpret_cast<Uint16 *>(rows + y * surface->pitch);
        for (int x = left; x < right; ++x)
            row[x] = Uint16(colour);
    }
    return 0;
}

extern "C" SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface)
{
    return shardfield::display_format(surface);
}

extern "C" int SDL_Flip(SDL_Surface *surface)
{
    using namespace shardfield;
    if (surface != &frame_surface)
        return 0;
    // Only what changed since the last frame is widened and put on the canvas.
    const render::screen_changes changes = render::take_screen_changes();
    if (changes.whole) {
        widen_frame(0, 0, screen_width, screen_height);
        show_frame(canvas_pixels, screen_width, screen_height, nullptr, -1);
    } else {
        render::cell_rects rects;
        const int n = render::rects_of(changes.cells, rects);
        int parts[render::most_cell_rects * 4];
        for (int i = 0; i < n; ++i) {
            const SDL_Rect &r = rects[std::size_t(i)];
            widen_frame(r.x, r.y, r.w, r.h);
            parts[4 * i] = r.x;
            parts[4 * i + 1] = r.y;
            parts[4 * i + 2] = r.w;
            parts[4 * i + 3] = r.h;
        }
        show_frame(canvas_pixels, screen_width, screen_height, parts, n);
    }
    ++flips;
    if (play::playing != told_playing) {
        told_playing = play::playing;
        page_in_play(told_playing);
    }
    if (page_is_test()) {
        wait_for_driver(flips);
    } else if (!slept) {
        // The loops sleep only after a frame that took less than 20 ms; on a machine too
        // slow for that, the page still gets its turn once a frame.
        emscripten_sleep(0);
    }
    slept = false;
    return 0;
}

// Sleeping hands the page back to the browser (ASYNCIFY). Under the test driver the frames
// are paced by the driver instead, so they run as fast as they can; but a wait with no
// frame shown since the last one (a pause, a hidden page) is a real sleep there too, or
// the page would never get its turn again.
extern "C" void SDL_Delay(Uint32 ms)
{
    if (!shardfield::page_is_test() || shardfield::slept)
        emscripten_sleep(ms);
    shardfield::slept = true;
}

// The browser's SDL counts the empty slots of navigator.getGamepads() (null in Chromium)
// as joysticks; only the gamepads there count, as on the desktop.
EM_JS(int, connected_gamepads, (), {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let count = 0;
    for (let i = 0; i < pads.length; i++)
        if (pads[i])
            count++;
    return count;
});

extern "C" int SDL_NumJoysticks(void)
{
    return connected_gamepads();
}

// The page's visibility and focus, as the SDL 1.2 active events the desktop's window gives
// (the browser's SDL sends only SDL 2 window events, which the game does not know).
namespace {

void push_active_event(int gain, Uint8 state)
{
    SDL_Event event{};
    event.type = SDL_ACTIVEEVENT;
    event.active.gain = Uint8(gain != 0);
    event.active.state = state;
    SDL_PushEvent(&event);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void shardfield_page_shown(int shown)
{
    push_active_event(shown, SDL_APPACTIVE);
}

extern "C" EMSCRIPTEN_KEEPALIVE void shardfield_page_focused(int focused)
{
    push_active_event(focused, SDL_APPINPUTFOCUS);
}

// Whether play is paused, for the page to turn a tap on the picture into the key that
// goes on.
extern "C" EMSCRIPTEN_KEEPALIVE int shardfield_paused()
{
    return play::paused != 0;
}

// For the test driver: the frame as the game drew it, and how many have been shown.
extern "C" EMSCRIPTEN_KEEPALIVE const Uint16 *shardfield_frame_pixels()
{
    return shardfield::frame_pixels;
}

extern "C" EMSCRIPTEN_KEEPALIVE int shardfield_flips()
{
    return shardfield::flips;
}
