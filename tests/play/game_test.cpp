// The game loop and the ship, driven frame by frame with pushed SDL events on the dummy
// display: input, motion, firing, death and respawn, level advance, leaving the game.
#include "play/game.h"
#include "play/world.h"
#include "play_fixture.h"
#include "render/target.h"

#include <climits>
#include <cstdlib>

using namespace play;

namespace {

int live_bits()
{
    int n = 0;
    for (const auto &b : bits)
        n += b.timer > 0;
    return n;
}

}  // namespace

TEST_F(PlayTest, NewGameStartsInTheMiddleWithSevenLivesAndLevelOne)
{
    game_pending = 0;
    score = 500;
    srand(3);
    begin_game();
    EXPECT_EQ(x, 3840);
    EXPECT_EQ(y, 2176);
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(lives, 7);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(player_alive, 1);
    EXPECT_EQ(game_pending, 1);
    EXPECT_STREQ(zoom_str, "LEVEL 1");
    int alive = 0;
    for (const auto &a : asteroids)
        alive += a.alive;
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(SDL_ShowCursor(-1), 0);
}

TEST_F(PlayTest, ContinuingChangesNothingButTheLoopValues)
{
    frames(7);
    xm = 12;
    text_zoom = 17;
    bullets[2] = bullet_type{20, 5, 6, 1, 1};
    const auto before = world_bytes();
    thrust = 1;
    begin_game();  // game_pending is 1
    EXPECT_EQ(frame_count, 0);
    EXPECT_EQ(thrust, 0);
    EXPECT_EQ(world_bytes(), before);
}

TEST_F(PlayTest, RightWinsOverLeftAndItsReleaseStopsTheTurn)
{
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    frames(1);
    EXPECT_EQ(angle, 98);
    push_key(SDL_KEYDOWN, SDLK_RIGHT);  // left still held
    frames(1);
    EXPECT_EQ(angle, 90);
    push_key(SDL_KEYUP, SDLK_RIGHT);
    frames(1);
    EXPECT_EQ(angle, 90);  // the left key's flag was cleared by the right press

    push_key(SDL_KEYDOWN, SDLK_RIGHT);
    frames(11);
    EXPECT_EQ(angle, 2);
    frames(1);
    EXPECT_EQ(angle, 354);
    push_key(SDL_KEYUP, SDLK_RIGHT);
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    frames(1);
    EXPECT_EQ(angle, 2);
}

TEST_F(PlayTest, ThrustAddsTheHeadingAndFrictionTruncatesEveryTwentyFrames)
{
    struct Case { int angle, dxm, dym; };
    // Arithmetic shifts round down: 138 degrees gives -2352 >> 10 = -3, 270 gives +3.
    const Case cases[] = {{0, 3, 0}, {90, 0, -3}, {138, -3, -2}, {270, 0, 3}};
    for (const Case &c : cases) {
        xm = ym = 0;
        angle = c.angle;
        push_key(SDL_KEYDOWN, SDLK_UP);
        frames(2);
        push_key(SDL_KEYUP, SDLK_UP);
        frames(1);
        frame_count = 1;  // the release frame was no friction frame: keep off the next one
        EXPECT_EQ(xm, 2 * c.dxm) << c.angle;
        EXPECT_EQ(ym, 2 * c.dym) << c.angle;
    }

    xm = 5;
    ym = -1;
    frame_count = 0;
    frames(19);
    EXPECT_EQ(xm, 5);
    const int expected[] = {4, 3, 2, 1, 0, 0};
    for (int want : expected) {
        frames(1);  // frames 20, 40, 60 ...
        EXPECT_EQ(xm, want);
        EXPECT_EQ(ym, 0);  // -7 / 8 truncates to 0
        frames(19);
    }
}

TEST_F(PlayTest, FiveBulletsAtMostAndNoneWhileDead)
{
    for (int i = 0; i < 6; ++i)
        push_key(SDL_KEYDOWN, SDLK_RETURN);
    frames(1);
    EXPECT_EQ(flying_bullets(), 5);

    // The slots come free at the end of the 50th frame counted from the shot's.
    frames(48);
    push_key(SDL_KEYDOWN, SDLK_RETURN);
    frames(1);  // the timers are still at 1 when this press comes
    EXPECT_EQ(flying_bullets(), 0);
    for (const auto &b : bullets)
        EXPECT_EQ(b.timer, 0);
    push_key(SDL_KEYDOWN, SDLK_SPACE);  // Space fires like Return
    frames(1);
    EXPECT_EQ(bullets[0].timer, 49);
    EXPECT_EQ(flying_bullets(), 1);

    bullets = {};
    player_alive = 0;
    player_die_timer = 50;
    push_key(SDL_KEYDOWN, SDLK_RETURN);
    push_button(SDL_JOYBUTTONDOWN, 1);
    frames(1);
    EXPECT_EQ(flying_bullets(), 0);
}

TEST_F(PlayTest, ABulletIsDrawnForFiftyFramesFromItsShot)
{
    angle = 0;  // fired to the right, along row 136, away from the ship
    push_key(SDL_KEYDOWN, SDLK_RETURN);
    frames(1);
    EXPECT_EQ(bullets[0].x, 245);
    EXPECT_GT(drawn_in(235, 126, 255, 146), 0);
    frames(49);  // 49 frames after the shot's: x = 245 + 5 * 49, wrapped
    EXPECT_EQ(bullets[0].x, 10);
    EXPECT_EQ(bullets[0].timer, 0);
    EXPECT_GT(drawn_in(0, 126, 24, 146), 0);
    frames(1);
    EXPECT_EQ(bullets[0].timer, -1);
    EXPECT_EQ(drawn_in(0, 126, 30, 146), 0);
    frames(1);
    EXPECT_EQ(bullets[0].x, 15);  // spent: it stays where it was moved last
    EXPECT_EQ(drawn_in(0, 126, 30, 146), 0);
}

TEST_F(PlayTest, BulletsWrapAroundTheEdges)
{
    bullets[0] = bullet_type{10, 478, 100, 5, 0};
    bullets[1] = bullet_type{10, 300, 1, 0, -4};
    bullets[2] = bullet_type{10, 3, 270, INT_MAX, INT_MIN};
    frames(1);
    EXPECT_EQ(bullets[0].x, 3);
    EXPECT_EQ(bullets[1].y, 269);
    EXPECT_EQ(bullets[2].x, int((3 + int64_t(INT_MAX)) % 480));
    EXPECT_EQ(bullets[2].y, int(((270 + int64_t(INT_MIN)) % 272 + 272) % 272));
}

TEST_F(PlayTest, HitBoxesReachExactlyFiveBeyondTenPixelsPerSize)
{
    struct Case { int size, bx, by; bool hit; };
    const Case cases[] = {
        {4, 145, 100, true}, {4, 146, 100, false}, {4, 55, 100, true}, {4, 54, 100, false},
        {4, 100, 145, true}, {4, 100, 146, false}, {4, 100, 55, true}, {4, 100, 54, false},
        {1, 115, 100, true}, {1, 116, 100, false}, {1, 85, 115, true}, {1, 84, 100, false},
    };
    for (const Case &c : cases) {
        empty_field();
        place(0, 100, 100, c.size);
        bullets[0] = bullet_type{10, c.bx, c.by, 0, 0};
        score = 0;
        frames(1);
        EXPECT_EQ(asteroids[0].alive, c.hit ? 0 : 1) << c.size << " " << c.bx << "," << c.by;
        EXPECT_EQ(bullets[0].timer, c.hit ? 0 : 9);
        EXPECT_EQ(score, c.hit ? 100 / (c.size + 1) : 0);
    }
}

TEST_F(PlayTest, NoHitAcrossTheWrappingEdge)
{
    place(0, 478, 100, 1);
    bullets[0] = bullet_type{10, 2, 100, 0, 0};  // 4 pixels away through the edge
    frames(1);
    EXPECT_EQ(asteroids[0].alive, 1);
    EXPECT_EQ(bullets[0].timer, 9);
}

TEST_F(PlayTest, ABulletHitsOnceAndLaterBulletsMeetTheChildren)
{
    // Two overlapping asteroids: the bullet takes the lower slot only.
    place(0, 300, 60, 1);
    place(1, 300, 60, 1);
    bullets[0] = bullet_type{10, 300, 60, 0, 0};
    frames(1);
    EXPECT_EQ(asteroids[0].alive, 0);
    EXPECT_EQ(asteroids[1].alive, 1);
    EXPECT_GT(drawn_in(290, 50, 310, 70), 0);  // drawn in its hit frame (with the survivor)
    asteroids[1].alive = 0;
    frames(1);
    EXPECT_EQ(bullets[0].timer, -1);

    // A size-2 asteroid and then its first child, by two bullets of the same step.
    empty_field();
    score = 0;
    place(0, 300, 60, 2);
    bullets[0] = bullet_type{10, 300, 60, 0, 0};
    bullets[1] = bullet_type{10, 300, 60, 0, 0};
    frames(1);
    EXPECT_EQ(asteroids[0].alive, 0);
    EXPECT_EQ(asteroids[1].alive, 0);
    EXPECT_EQ(asteroids[2].alive, 1);
    EXPECT_EQ(asteroids[2].size, 1);
    EXPECT_EQ(score, 33 + 50);
    EXPECT_EQ(live_asteroids, 2);  // the surviving child and the keeper, counted at once
}

TEST_F(PlayTest, AsteroidsMoveEveryFourthFrameAndSpinEveryFrame)
{
    auto &a = place(0, 300, 50, 2, 3, -2);
    a.angle = 358;
    a.angle_m = 2;
    auto &b = place(1, 300, 230, 2, -3, 0);
    b.angle = 1;
    b.angle_m = -3;
    frames(3);
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(a.angle, 4);  // 358 + 6, past 360
    EXPECT_EQ(b.angle, 352);
    frames(1);
    EXPECT_EQ(a.x, 303);
    EXPECT_EQ(a.y, 48);
    EXPECT_EQ(b.x, 297);
    frames(4);
    EXPECT_EQ(a.x, 306);
    frames(3);
    EXPECT_EQ(a.x, 306);
    frames(1);
    EXPECT_EQ(a.x, 309);
    EXPECT_EQ(live_asteroids, 3);
}

TEST_F(PlayTest, ContactWithinTwentyPixelsOnBothAxes)
{
    struct Case { int ax, ay; bool crash; };
    const Case cases[] = {
        {260, 136, true}, {261, 136, false}, {220, 156, true}, {219, 136, false},
        {240, 157, false}, {240, 116, true},
    };
    for (const Case &c : cases) {
        empty_field();
        x = 3840, y = 2176, player_alive = 1, lives = 3, player_die_timer = 0;
        frame_count = 0;
        place(0, c.ax, c.ay, 1);
        frames(1);
        EXPECT_EQ(player_alive, c.crash ? 0 : 1) << c.ax << "," << c.ay;
        EXPECT_EQ(lives, c.crash ? 2 : 3);
    }
}

TEST_F(PlayTest, NoContactAcrossTheWrappingEdge)
{
    ship_at(2, 136);
    place(0, 478, 136, 4);
    frames(1);
    EXPECT_EQ(player_alive, 1);
}

TEST_F(PlayTest, ACrashHurtsTheAsteroidWithFiftyParticlesAndWaitsThirtyFrames)
{
    lives = 3;
    xm = 40;  // 2 whole pixels per frame
    place(0, 250, 136, 2, 1, 0);
    score = 0;
    frames(1);
    EXPECT_EQ(player_alive, 0);
    EXPECT_EQ(lives, 2);
    EXPECT_EQ(player_die_timer, 30);
    EXPECT_EQ(score, 33);
    EXPECT_EQ(asteroids[0].alive, 0);
    EXPECT_EQ(asteroids[1].xm, (1 + 2) / 2);  // the ship's speed in whole pixels
    EXPECT_EQ(live_bits(), 50);
    EXPECT_EQ(bits[0].timer, 15);  // moved in the frame of the spray

    // The children are still near the middle: clear them away so the centre is free.
    asteroids[1].alive = asteroids[2].alive = 0;
    frames(28);
    EXPECT_EQ(player_alive, 0);
    EXPECT_EQ(player_die_timer, 2);
    frames(1);
    EXPECT_EQ(player_die_timer, 1);
    frames(1);  // 30 frames after the crash
    EXPECT_EQ(player_alive, 1);
    EXPECT_EQ(x, 3840);
    EXPECT_EQ(y, 2176);
    EXPECT_EQ(xm, 0);
    EXPECT_EQ(angle, 90);
}

TEST_F(PlayTest, RespawnWaitsForAClearCentreUnlessShiftIsHeld)
{
    struct Case { int ax, ay; bool refused; };
    const Case cases[] = {
        {144, 82, true}, {336, 190, true}, {143, 82, false}, {144, 81, false},
        {337, 136, false}, {240, 191, false},
    };
    for (const Case &c : cases) {
        empty_field();
        player_alive = 0;
        player_die_timer = 1;
        lives = 2;
        place(0, c.ax, c.ay, 1);
        frames(1);
        EXPECT_EQ(player_alive, c.refused ? 0 : 1) << c.ax << "," << c.ay;
        EXPECT_EQ(player_die_timer, 0);
    }

    // Refused frame after frame, then back as soon as the area is clear.
    empty_field();
    player_alive = 0;
    player_die_timer = 1;
    place(0, 200, 100, 1);
    frames(5);
    EXPECT_EQ(player_alive, 0);
    asteroids[0].x = 100;
    frames(1);
    EXPECT_EQ(player_alive, 1);

    // A shift key forces it back; its release ends the override.
    for (SDLKey shift : {SDLK_LSHIFT, SDLK_RSHIFT}) {
        empty_field();
        player_alive = 0;
        player_die_timer = 0;
        place(0, 200, 100, 1);
        frames(1);
        EXPECT_EQ(player_alive, 0);
        push_key(SDL_KEYDOWN, shift);
        frames(1);
        EXPECT_EQ(player_alive, 1);
        push_key(SDL_KEYUP, shift);
        player_alive = 0;
        frames(1);
        EXPECT_EQ(player_alive, 0);
    }
}

TEST_F(PlayTest, TheLastCrashEndsTheGameAHundredFramesLater)
{
    lives = 1;
    score = 700;
    high = 650;
    place(0, 240, 136, 1);
    frames(1);
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(player_die_timer, 100);
    frames(99);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(game_pending, 1);
    frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(game_pending, 0);
    EXPECT_EQ(end_game(), 0);
    EXPECT_EQ(high, 750);
}

TEST_F(PlayTest, LeavingDuringTheCountdownKeepsTheGamePendingAndItResumes)
{
    lives = 1;
    place(0, 240, 136, 1);
    frames(40);
    push_key(SDL_KEYDOWN, SDLK_TAB);
    frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(end_game(), 0);
    EXPECT_EQ(game_pending, 1);
    EXPECT_EQ(player_die_timer, 60);

    begin_game();
    frames(59);
    EXPECT_EQ(done, 0);
    frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(game_pending, 0);
}

TEST_F(PlayTest, EscapeLeavesLikeTab)
{
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(quit, 0);
    EXPECT_EQ(game_pending, 1);
}

TEST_F(PlayTest, TheLastHitEndsTheLevelInTheSameFrame)
{
    remove_keeper();
    place(0, 240, 60, 1);
    bullets[0] = bullet_type{10, 240, 60, 0, 0};
    bullets[1] = bullet_type{30, 300, 200, 1, 1};
    ship_at(240, 136);
    player_alive = 0;  // also while the ship is dead
    player_die_timer = 50;
    srand(11);
    frames(1);
    EXPECT_EQ(level, 2);
    EXPECT_STREQ(zoom_str, "LEVEL 2");
    EXPECT_EQ(text_zoom, 40);
    EXPECT_EQ(bullets[1].timer, 0);
    EXPECT_EQ(live_bits(), 0);
    int alive = 0;
    for (const auto &a : asteroids)
        alive += a.alive;
    EXPECT_EQ(alive, 3);
    // The frame shows no asteroid in the strips yet; the next one does.
    EXPECT_EQ(drawn_in(0, 45, 79, 271) + drawn_in(400, 45, 479, 271), 0);
    frames(1);
    EXPECT_GT(drawn_in(0, 45, 79, 271) + drawn_in(400, 45, 479, 271), 0);
    EXPECT_EQ(live_asteroids, 3);
}

TEST_F(PlayTest, JoystickButtonsAndAxis)
{
    push_button(SDL_JOYBUTTONDOWN, 0);
    frames(1);
    EXPECT_EQ(thrust, 1);
    push_button(SDL_JOYBUTTONUP, 0);
    push_button(SDL_JOYBUTTONDOWN, 1);
    frames(1);
    EXPECT_EQ(thrust, 0);
    EXPECT_EQ(flying_bullets(), 1);
    push_button(SDL_JOYBUTTONDOWN, 3);
    frames(1);
    EXPECT_EQ(force_respawn, 1);
    push_button(SDL_JOYBUTTONUP, 1);  // nothing
    frames(1);
    EXPECT_EQ(force_respawn, 1);
    push_button(SDL_JOYBUTTONUP, 2);
    frames(1);
    EXPECT_EQ(force_respawn, 0);

    struct Case { Uint8 axis; Sint16 value; int left, right; };
    const Case cases[] = {
        {0, -257, 1, 0}, {0, -256, 0, 0}, {0, 256, 0, 0}, {0, 257, 0, 1}, {1, -20000, 0, 1},
    };
    for (const Case &c : cases) {
        push_axis(c.axis, c.value);
        frames(1);
        EXPECT_EQ(turn_left, c.left) << c.value;
        EXPECT_EQ(turn_right, c.right) << c.value;
    }

    // While dead every button press is ignored, its release is not.
    thrust = 1;
    player_alive = 0;
    player_die_timer = 50;
    push_button(SDL_JOYBUTTONUP, 0);
    push_button(SDL_JOYBUTTONDOWN, 2);
    frames(1);
    EXPECT_EQ(thrust, 0);
    EXPECT_EQ(force_respawn, 0);
    push_button(SDL_JOYBUTTONDOWN, 0);
    push_key(SDL_KEYDOWN, SDLK_UP);  // the keyboard still sets the flag
    frames(1);
    EXPECT_EQ(thrust, 1);
}

TEST_F(PlayTest, AHugeVelocityKeepsTheShipInThePlayfield)
{
    xm = INT_MAX - 1;
    ym = INT_MIN + 1;
    angle = 0;
    push_key(SDL_KEYDOWN, SDLK_UP);
    const int64_t x0 = x, y0 = y;
    frames(1);
    EXPECT_EQ(xm, INT_MAX);  // kept at the largest value rather than overflowing
    EXPECT_EQ(x, int(((x0 + int64_t(INT_MAX)) % 7680 + 7680) % 7680));
    EXPECT_EQ(y, int(((y0 + int64_t(INT_MIN + 1)) % 4352 + 4352) % 4352));
    for (int i = 0; i < 50; ++i) {
        frames(1);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 7680);
        EXPECT_GE(y, 0);
        EXPECT_LT(y, 4352);
    }
}

TEST_F(PlayTest, TheShipIsDrawnWithItsFlameOnlyUnderThrust)
{
    frames(1);
    EXPECT_EQ(pixel(240, 116), mapped(128, 128, 255));  // the nose, 20 pixels up
    EXPECT_EQ(pixel(240, 136), mapped(64, 64, 230));    // the notch at the centre
    push_key(SDL_KEYDOWN, SDLK_UP);
    frames(1);
    ASSERT_EQ(y >> 4, 135);  // moved up by the thrust
    EXPECT_EQ(pixel(240, 135), mapped(255, 255, 255));  // the flame starts white there
    player_alive = 0;
    player_die_timer = 50;
    frames(1);
    EXPECT_EQ(drawn_in(220, 110, 260, 160), 0);
}

TEST_F(PlayTest, DamagedWorldValuesPlayWithoutUndefinedBehaviour)
{
    // Values a damaged save could hold; the frames must simply run (checked by the sanitizers).
    angle = INT_MIN;
    level = INT_MAX;
    lives = INT_MAX;
    score = INT_MAX;
    player_die_timer = INT_MIN;
    for (auto &b : bullets)
        b = bullet_type{INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN};
    for (int i = 0; i < 5; ++i) {
        auto &a = place(i, INT_MAX, INT_MIN, i == 0 ? INT_MAX : -i, INT_MIN, INT_MAX);
        a.angle = INT_MAX;
        a.angle_m = INT_MAX;
        a.shape[0] = render::shape_type{INT_MIN, INT_MAX};
    }
    for (auto &b : bits)
        b = bit_type{INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    push_key(SDL_KEYDOWN, SDLK_UP);
    push_key(SDL_KEYDOWN, SDLK_RETURN);
    push_key(SDL_KEYDOWN, SDLK_RIGHT);  // a turn brings the heading back into range
    frames(3);
    EXPECT_GE(angle, 0);
    EXPECT_LT(angle, 360);
    for (const auto &a : asteroids) {
        if (!a.alive)
            continue;
        EXPECT_GE(a.x, 0);
        EXPECT_LT(a.x, 480);
    }
}

TEST_F(PlayTest, GameReturnsAfterOnePacedFrameOnQuitOrLeave)
{
    push_quit();
    Uint32 start = SDL_GetTicks();
    EXPECT_EQ(game(), 1);
    EXPECT_GE(SDL_GetTicks() - start, 20u);
    EXPECT_EQ(frame_count, 1);
    EXPECT_EQ(game_pending, 1);

    push_key(SDL_KEYDOWN, SDLK_TAB);
    EXPECT_EQ(game(), 0);
    EXPECT_EQ(frame_count, 1);
    EXPECT_EQ(game_pending, 1);
}

TEST_F(PlayTest, TheCursorComesBackOnlyInFullScreen)
{
    end_game();
    EXPECT_EQ(SDL_ShowCursor(-1), 0);
    render::fullscreen = 1;
    begin_game();
    EXPECT_EQ(SDL_ShowCursor(-1), 0);
    end_game();
    EXPECT_EQ(SDL_ShowCursor(-1), 1);
}
