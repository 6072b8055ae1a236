// The picture's digest: the same drawing on the same ground gives the same number, a line
// one colour step or one pixel off or drawn in another order another, and a copy of the
// screen put back gives back the digest it was taken with, so that a picture drawn again
// over it (a pause shown again) gives the digest it gave before.
#include "render/digest.h"
#include "render/restore.h"
#include "render/screen_copy.h"
#include "support/screen_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using render::mkcolor;

class Digest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        render::keep_digest(true);
    }
    void TearDown() override
    {
        render::keep_digest(false);
        ScreenTest::TearDown();
    }
};

struct line {
    int x1, y1, r1, x2, y2, r2;
};

// The digest of black with these lines over it.
uint64_t drawn(const std::vector<line> &lines)
{
    render::clear_to_black();
    for (const line &l : lines)
        render::draw_line(l.x1, l.y1, mkcolor(l.r1, 100, 50), l.x2, l.y2, mkcolor(l.r2, 100, 50));
    return render::picture_digest();
}

TEST_F(Digest, FollowsEveryLineDrawnOnItsGround)
{
    const std::vector<line> picture = {{10, 10, 200, 60, 30, 100}, {50, 5, 30, 50, 200, 250}};
    const uint64_t digest = drawn(picture);
    EXPECT_EQ(drawn(picture), digest);
    const std::vector<std::vector<line>> others = {
        {{10, 10, 201, 60, 30, 100}, {50, 5, 30, 50, 200, 250}},  // a colour a step off
        {{10, 10, 200, 60, 30, 100}, {50, 5, 30, 50, 200, 249}},  // the other end's
        {{10, 10, 200, 60, 31, 100}, {50, 5, 30, 50, 200, 250}},  // an end a pixel off
        {{50, 5, 30, 50, 200, 250}, {10, 10, 200, 60, 30, 100}},  // the other order
        {{10, 10, 200, 60, 30, 100}},                              // a line left out
    };
    for (const auto &other : others)
        EXPECT_NE(drawn(other), digest);
    // A line wholly off the screen draws nothing and is no part of the picture.
    std::vector<line> with_unseen = picture;
    with_unseen.push_back({-50, -50, 255, -10, -20, 255});
    EXPECT_EQ(drawn(with_unseen), digest);
    // The ground counts: the background is another picture than black.
    render::restore_background();
    const uint64_t background = render::picture_digest();
    render::clear_to_black();
    EXPECT_NE(render::picture_digest(), background);
}

TEST_F(Digest, ACopyPutBackGivesBackItsDigest)
{
    std::vector<Uint8> pixels(render::screen_copy_capacity);
    render::screen_copy copy{pixels.data(), false, 0, 0, 0, 0, 0, 0, {}};
    drawn({{10, 10, 200, 60, 30, 100}});
    ASSERT_TRUE(render::take_screen_copy(copy));
    render::draw_line(100, 100, mkcolor(255, 255, 0), 200, 120, mkcolor(255, 255, 0));
    const uint64_t shown = render::picture_digest();
    ASSERT_TRUE(render::put_screen_copy(copy));
    render::draw_line(100, 100, mkcolor(255, 255, 0), 200, 120, mkcolor(255, 255, 0));
    EXPECT_EQ(render::picture_digest(), shown);

    // Not kept, nothing changes it.
    render::keep_digest(false);
    const uint64_t still = render::picture_digest();
    drawn({{1, 2, 3, 4, 5, 6}});
    EXPECT_EQ(render::picture_digest(), still);
}

}  // namespace
