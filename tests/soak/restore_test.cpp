// The restore before each frame copies back only the tiles the last frame drew. These
// check that it leaves the very frames the full copy leaves: every pixel any line writes is
// marked, whatever its ends; a long seeded run of play and title, with new backgrounds,
// targets and pixel formats along the way, gives the same frames as with a full copy
// before every frame; and the next restore is a full one after every change that could
// leave other pixels behind.
#include "play/game.h"
#include "play/world.h"
#include "render/font.h"
#include "render/line.h"
#include "render/restore.h"
#include "render/target.h"
#include "support/events.h"
#include "support/screen_fixture.h"
#include "title/title.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int run_frames = 10000;  // the sanitizers make a frame several times slower
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int run_frames = 10000;
#else
constexpr int run_frames = 20000;
#endif
#else
constexpr int run_frames = 20000;  // nearly seven minutes of play at 50 frames a second
#endif

SDL_Surface *surface_of_depth(int bits)
{
    SDL_Surface *s = make_surface(bits);
    if (s && bits == 8) {
        SDL_Color grey[256];
        for (int i = 0; i < 256; ++i)
            grey[i] = SDL_Color{Uint8(i), Uint8(i), Uint8(255 - i), 0};
        SDL_SetColors(s, grey, 0, 256);
    }
    return s;
}

// A picture in the format of like with detail in every pixel, so that a pixel not put
// back shows; seed varies it.
SDL_Surface *picture_for(const SDL_Surface *like, int seed)
{
    const SDL_PixelFormat *f = like->format;
    SDL_Surface *p = SDL_CreateRGBSurface(SDL_SWSURFACE, like->w, like->h, f->BitsPerPixel,
                                          f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (!p)
        return nullptr;
    for (int y = 0; y < p->h; ++y)
        for (int x = 0; x < p->w; ++x) {
            SDL_Rect dot{Sint16(x), Sint16(y), 1, 1};
            SDL_FillRect(p, &dot,
                         SDL_MapRGB(p->format, Uint8(x + seed), Uint8(y * 3), Uint8(x ^ y ^ seed)));
        }
    return p;
}

bool same_pixels(const SDL_Surface *a, const SDL_Surface *b)
{
    const size_t row = size_t(a->w) * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const Uint8 *>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8 *>(b->pixels) + y * b->pitch, row) != 0)
            return false;
    return true;
}

uint64_t screen_hash()
{
    const SDL_Surface *s = render::screen;
    const size_t row = size_t(s->w) * s->format->BytesPerPixel;
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < s->h; ++y) {
        const Uint8 *p = static_cast<const Uint8 *>(s->pixels) + y * s->pitch;
        for (size_t i = 0; i + 8 <= row; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            h = (h ^ word) * 1099511628211ull;
            h ^= h >> 29;
        }
    }
    return h;
}

int anywhere(std::mt19937 &gen, int extent)
{
    const int kind = int(gen() % 8);
    if (kind < 5)
        return int(gen() % unsigned(extent + 40)) - 20;
    if (kind < 7)
        return int(gen() % unsigned(extent + 1400)) - 700;
    return int(gen() % 400000u) - 200000;
}

class RestoreTest : public ScreenTest {
protected:
    void TearDown() override
    {
        render::set_background(nullptr);
        render::set_target(display);
        for (SDL_Surface *s : owned)
            SDL_FreeSurface(s);
        ScreenTest::TearDown();
    }
    void SetUp() override
    {
        ScreenTest::SetUp();
        display = render::screen;
    }
    SDL_Surface *keep(SDL_Surface *s)
    {
        if (s)
            owned.push_back(s);
        return s;
    }
    SDL_Surface *display = nullptr;
    std::vector<SDL_Surface *> owned;
};

// Random lines of every kind: anywhere, far off the screen, along one row or column,
// thick, text, shapes; each batch put back and compared with the picture (or black).
TEST_F(RestoreTest, EveryPixelTheLinesWriteIsPutBack)
{
    std::mt19937 gen(8088);
    for (const int bits : {8, 16, 24, 32}) {
        SDL_Surface *s = keep(surface_of_depth(bits));
        ASSERT_NE(s, nullptr) << SDL_GetError();
        render::set_target(s);
        SDL_Surface *picture = bits == 8 ? nullptr : keep(picture_for(s, bits));
        SDL_Surface *black = keep(surface_of_depth(bits));
        ASSERT_NE(black, nullptr);
        SDL_FillRect(black, nullptr, SDL_MapRGB(black->format, 0, 0, 0));
        // Palette surfaces are blitted by SDL, so only black is restored by tiles there.
        for (const bool use_picture : {true, false}) {
            if (use_picture && !picture)
                continue;
            render::set_background(use_picture ? picture : nullptr);
            const auto restore = [&] {
                if (use_picture)
                    render::restore_background();
                else
                    render::clear_to_black();
            };
            restore();
            for (int batch = 0; batch < 200; ++batch) {
                for (int n = 0; n < 8; ++n) {
                    const int x1 = anywhere(gen, 480), y1 = anywhere(gen, 272);
                    int x2 = anywhere(gen, 480), y2 = anywhere(gen, 272);
                    if (n % 5 == 1)
                        y2 = y1;  // along one row
                    else if (n % 5 == 2)
                        x2 = x1;  // along one column
                    const render::color_type c1 = render::mkcolor(int(gen() % 256), 255, 7);
                    const render::color_type c2 = render::mkcolor(9, int(gen() % 256), 200);
                    if (n % 7 == 3)
                        render::draw_thick_line(x1, y1, c1, x2, y2, c2);
                    else if (n % 7 == 4)
                        render::drawvertline(x1, y1, c1, y2, c2);
                    else if (n % 7 == 5)
                        render::draw_text("W1ZARD", x1 / 4, y1 / 4, int(gen() % 40), c1);
                    else
                        render::draw_line(x1, y1, c1, x2, y2, c2);
                }
                restore();
                ASSERT_TRUE(same_pixels(s, use_picture ? picture : black))
                    << bits << " bits, " << (use_picture ? "picture" : "black") << ", batch "
                    << batch;
            }
        }
    }
}

// A screen and a picture at chosen distances modulo 4 KiB, among them those where the copy
// back takes its own loop (the screen 1 to 31 bytes above the picture): whether the whole
// screen goes back or a few tiles do, every pixel comes back.
TEST_F(RestoreTest, ThePictureComesBackWhereverTheHeapPutsIt)
{
    constexpr size_t page = 4096;
    std::mt19937 gen(31);
    for (const int bits : {16, 32}) {
        SDL_Surface *like = keep(surface_of_depth(bits));
        SDL_Surface *picture = keep(picture_for(like, 9));
        ASSERT_TRUE(like && picture);
        const SDL_PixelFormat *f = like->format;
        const int pitch = like->w * f->BytesPerPixel;
        const size_t frame = size_t(pitch) * size_t(like->h);
        std::vector<Uint8> memory(2 * (frame + 2 * page));
        const auto page_after = [&](size_t at) {
            const auto address = reinterpret_cast<uintptr_t>(memory.data() + at);
            return memory.data() + at + (page - address % page) % page;
        };
        Uint8 *const screen_pixels = page_after(0) + 64;
        Uint8 *const picture_base = page_after(frame + page + 64);
        for (const size_t distance : {size_t(0), size_t(4), size_t(16), size_t(28), size_t(32),
                                      size_t(2048)}) {
            Uint8 *const picture_pixels = picture_base + (64 + page - distance) % page;
            for (int y = 0; y < picture->h; ++y)
                std::memcpy(picture_pixels + y * pitch,
                            static_cast<const Uint8 *>(picture->pixels) + y * picture->pitch,
                            size_t(pitch));
            SDL_Surface *s = keep(SDL_CreateRGBSurfaceFrom(screen_pixels, like->w, like->h, bits,
                                                           pitch, f->Rmask, f->Gmask, f->Bmask,
                                                           f->Amask));
            SDL_Surface *p = keep(SDL_CreateRGBSurfaceFrom(picture_pixels, like->w, like->h,
                                                           bits, pitch, f->Rmask, f->Gmask,
                                                           f->Bmask, f->Amask));
            ASSERT_TRUE(s && p) << SDL_GetError();
            ASSERT_EQ((reinterpret_cast<uintptr_t>(s->pixels) -
                       reinterpret_cast<uintptr_t>(p->pixels)) % page,
                      distance);
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 0, 255));
            render::set_target(s);
            render::set_background(p);
            render::restore_background();  // the whole screen: the target is new
            ASSERT_TRUE(same_pixels(s, picture)) << bits << " bits, " << distance << " bytes";
            // A few short lines (a few tiles back), then many long ones (the whole screen).
            for (const int lines : {3, 60}) {
                for (int n = 0; n < lines; ++n) {
                    const int x = int(gen() % 480), y = int(gen() % 272);
                    const int length = lines < 10 ? 12 : 400;
                    render::draw_line(x, y, render::mkcolor(255, 255, 255),
                                      x + int(gen() % unsigned(length)) - length / 2,
                                      y + int(gen() % unsigned(length)) - length / 2,
                                      render::mkcolor(0, 40, 255));
                }
                render::restore_background();
                EXPECT_TRUE(same_pixels(s, picture))
                    << bits << " bits, " << distance << " bytes, " << lines << " lines";
            }
            render::set_target(display);
            render::set_background(nullptr);
        }
    }
}

// The restores read their own copy of the picture, taken at the first whole restore after
// it is handed over: a picture whose pixels changed in place comes back as it is now once
// it is handed over again, by the whole screen and by tiles alike.
TEST_F(RestoreTest, APictureHandedOverAgainComesBackAsItIsNow)
{
    SDL_Surface *picture = keep(picture_for(display, 5));
    SDL_Surface *changed = keep(picture_for(display, 61));
    ASSERT_TRUE(picture && changed);
    render::set_background(picture);
    render::restore_background();
    ASSERT_TRUE(same_pixels(display, picture));
    SDL_BlitSurface(changed, nullptr, picture, nullptr);  // the same surface and memory
    render::set_background(picture);
    render::restore_background();
    EXPECT_TRUE(same_pixels(display, changed)) << "the whole screen";
    render::draw_line(10, 10, render::mkcolor(255, 255, 255), 200, 90, render::mkcolor(0, 255, 0));
    render::restore_background();
    EXPECT_TRUE(same_pixels(display, changed)) << "by tiles";
    render::set_background(nullptr);
}

// After a restore, a pixel written behind render's back stays where no line was drawn, as
// long as nothing changed; every change listed makes the next restore a full one.
TEST_F(RestoreTest, AFullRestoreFollowsEveryChangeThatCouldLeaveOtherPixels)
{
    SDL_Surface *picture = keep(picture_for(display, 5));
    SDL_Surface *other_picture = keep(picture_for(display, 77));
    SDL_Surface *other_target = keep(surface_of_depth(16));
    ASSERT_TRUE(picture && other_picture && other_target);
    struct change_case {
        const char *name;
        bool full;                    // the next restore must put back the whole screen
        std::function<void()> change;
    };
    const change_case cases[] = {
        {"nothing", false, [] {}},
        {"the same target handed over again", true, [&] { render::set_target(display); }},
        {"the same background handed over again", true, [&] { render::set_background(picture); }},
        {"forget_drawn_areas", true, [] { render::forget_drawn_areas(); }},
        {"a black frame in between", true, [] { render::clear_to_black(); }},
        {"a new game", true, [] { play::game_pending = 1; play::begin_game(); }},
        {"the title entered", true, [] { title::begin_title(); }},
        {"another target and back", true,
         [&] {
             render::set_target(other_target);
             render::set_target(display);
         }},
        {"another background and back", true,
         [&] {
             render::set_background(other_picture);
             render::restore_background();
             render::set_background(picture);
         }},
        {"a clip rectangle", true,
         [&] {
             SDL_Rect clip{0, 0, 100, 100};
             SDL_SetClipRect(display, &clip);
             render::restore_background();
             SDL_SetClipRect(display, nullptr);
         }},
    };
    const Uint32 marker = mapped(255, 0, 255);
    for (const change_case &c : cases) {
        render::set_background(picture);
        render::restore_background();  // a full one: the background is new
        render::draw_line(10, 10, render::mkcolor(255, 255, 255), 60, 30,
                          render::mkcolor(0, 255, 0));
        SDL_Rect dot{300, 200, 1, 1};
        SDL_FillRect(display, &dot, marker);
        c.change();
        render::restore_background();
        EXPECT_EQ(pixel(300, 200) == marker, !c.full) << c.name;
        EXPECT_EQ(pixel(30, 18), read_pixel(picture, 30, 18)) << c.name << ": the line stayed";
        SDL_FillRect(display, &dot, read_pixel(picture, 300, 200));
        EXPECT_TRUE(same_pixels(display, picture)) << c.name;
    }
    // The same for black under the title.
    render::clear_to_black();
    render::draw_line(10, 10, render::mkcolor(255, 255, 255), 60, 30, render::mkcolor(0, 255, 0));
    SDL_Rect dot{300, 200, 1, 1};
    SDL_FillRect(display, &dot, marker);
    render::clear_to_black();
    EXPECT_EQ(pixel(300, 200), marker);
    EXPECT_EQ(pixel(30, 18), mapped(0, 0, 0));
    render::set_target(display);
    render::clear_to_black();
    EXPECT_EQ(pixel(300, 200), mapped(0, 0, 0));
}

// A frame that draws into most of the screen is put back whole, and lines drawn once that
// is settled need no marks; a frame just short of that, and every frame after a crowded
// one, is put back by its tiles, every line of it. Rows along the screen's whole width
// mark whole bands (15 tiles each) and nothing more; the limit lies at 153 tiles.
TEST_F(RestoreTest, CrowdedFramesGoBackWholeAndLightOnesByTheirTiles)
{
    SDL_Surface *picture = keep(picture_for(display, 12));
    ASSERT_NE(picture, nullptr);
    const render::color_type white = render::mkcolor(255, 255, 255);
    const render::color_type green = render::mkcolor(0, 255, 0);
    // Full-width rows in bands first..first + n - 1 (rows 16b + 4), drawn as one list.
    const auto rows_in_bands = [&](int first, int n) {
        std::vector<render::line_ends> rows;
        for (int b = first; b < first + n; ++b)
            rows.push_back({0, 16 * b + 4, white, 479, 16 * b + 4, green});
        render::draw_lines(rows.data(), int(rows.size()));
    };
    const Uint32 marker = mapped(255, 0, 255);
    SDL_Rect dot{400, 260, 1, 1};  // band 16, drawn by no line below
    // True when the restore left the marker, that is, put back the drawn tiles only.
    const auto restore_kept_marker = [&] {
        SDL_FillRect(display, &dot, marker);
        render::restore_background();
        const bool kept = pixel(dot.x, dot.y) == marker;
        SDL_FillRect(display, &dot, read_pixel(picture, dot.x, dot.y));
        return kept;
    };
    render::set_background(picture);
    render::restore_background();  // a full one: the background is new

    rows_in_bands(0, 10);  // 150 tiles: still by tiles
    render::draw_line(2, 180, white, 9, 186, green);  // band 11, marked
    EXPECT_TRUE(restore_kept_marker()) << "150 tiles and a line";
    EXPECT_TRUE(same_pixels(display, picture)) << "150 tiles and a line";

    rows_in_bands(0, 11);  // 165 tiles: the next restore is a whole one
    render::draw_line(2, 180, white, 9, 186, green);
    render::draw_line(300, 250, white, 340, 230, green);
    EXPECT_FALSE(restore_kept_marker()) << "165 tiles and two lines";
    EXPECT_TRUE(same_pixels(display, picture)) << "165 tiles and two lines";

    render::draw_line(2, 180, white, 9, 186, green);  // the frame after: by tiles again
    rows_in_bands(12, 4);
    EXPECT_TRUE(restore_kept_marker()) << "the frame after a crowded one";
    EXPECT_TRUE(same_pixels(display, picture)) << "the frame after a crowded one";
}

// One leg of the long run: where it draws and what it runs.
struct leg {
    int target;      // 0: the display, 1: another 16-bit surface, 2: a 32-bit one
    int background;  // which picture of that depth
    bool title;      // title frames instead of play
    int frames;
};

// A player pressing and releasing keys at random, firing often; Tab now and then.
void random_input(std::mt19937 &gen)
{
    const auto push_key = [](SDLKey key, bool down) {
        push_event(key_event(key, down ? SDL_KEYDOWN : SDL_KEYUP));
    };
    switch (gen() % 16) {
    case 0: push_key(SDLK_LEFT, gen() % 2); break;
    case 1: push_key(SDLK_RIGHT, gen() % 2); break;
    case 2: push_key(SDLK_UP, gen() % 3 != 0); break;
    case 3: push_key(SDLK_LSHIFT, gen() % 2); break;
    case 4:
    case 5:
    case 6: push_key(SDLK_RETURN, true); break;
    case 7: push_key(SDLK_RETURN, false); break;
    default: break;
    }
    if (gen() % 2500 == 0)
        push_key(SDLK_TAB, true);
}

// The whole run from the same seed: one hash per frame. With full set, the whole
// background is put back before every frame.
std::vector<uint64_t> run(const std::vector<leg> &legs, SDL_Surface *const targets[3],
                          SDL_Surface *const pictures[3][2], bool full)
{
    std::vector<uint64_t> hashes;
    std::mt19937 gen(20240607u);
    std::srand(4711);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    play::game_pending = 0;
    play::high = 0;
    play::text_zoom = 0;
    play::zoom_str[0] = '\0';
    bool in_game = false;
    for (const leg &l : legs) {
        render::set_target(targets[l.target]);
        render::set_background(pictures[l.target][l.background]);
        if (l.title)
            title::begin_title();
        else if (!in_game)
            play::begin_game();
        in_game = !l.title;
        for (int f = 0; f < l.frames; ++f) {
            if (full)
                render::forget_drawn_areas();
            if (l.title) {
                title::title_frame();
            } else {
                random_input(gen);
                play::game_frame();
                if (play::done) {
                    play::end_game();
                    play::begin_game();
                }
            }
            hashes.push_back(screen_hash());
        }
    }
    return hashes;
}

TEST_F(RestoreTest, ALongSeededRunGivesTheFramesOfTheFullCopy)
{
    SDL_Surface *const targets[3] = {display, keep(surface_of_depth(16)),
                                     keep(surface_of_depth(32))};
    ASSERT_TRUE(targets[1] && targets[2]) << SDL_GetError();
    SDL_Surface *pictures[3][2];
    for (int t = 0; t < 3; ++t)
        for (int p = 0; p < 2; ++p) {
            pictures[t][p] = keep(picture_for(targets[t], 31 * p + t));
            ASSERT_NE(pictures[t][p], nullptr) << SDL_GetError();
        }
    const int n = run_frames / 10;
    const std::vector<leg> legs = {
        {0, 0, false, 3 * n}, {0, 0, true, n / 4},  {0, 0, false, n},
        {0, 1, false, n},     {1, 1, false, n},     {1, 1, true, n / 4},
        {2, 0, false, n},     {2, 0, true, n / 4},  {2, 1, false, n},
        {0, 0, false, n},
    };
    const std::vector<uint64_t> tiled = run(legs, targets, pictures, false);
    const std::vector<uint64_t> whole = run(legs, targets, pictures, true);
    ASSERT_EQ(tiled.size(), whole.size());
    size_t first_difference = tiled.size();
    for (size_t i = 0; i < tiled.size(); ++i)
        if (tiled[i] != whole[i]) {
            first_difference = i;
            break;
        }
    EXPECT_EQ(first_difference, tiled.size()) << "frame " << first_difference << " of "
                                              << tiled.size() << " differs";
    // The run showed moving pictures, not one frame over and over.
    size_t changes = 0;
    for (size_t i = 1; i < tiled.size(); ++i)
        changes += tiled[i] != tiled[i - 1];
    EXPECT_GT(changes, tiled.size() * 9 / 10);
}

}  // namespace
