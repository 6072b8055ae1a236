#include "support/screen_fixture.h"

#include "render/target.h"

// The fixture itself: a 16-bit dummy display that reads back what was filled in.
TEST_F(ScreenTest, FixtureGivesA16BitScreenThatReadsBack)
{
    EXPECT_EQ(render::screen->w, 480);
    EXPECT_EQ(render::screen->h, 272);
    fill(255, 255, 255);
    EXPECT_EQ(pixel(479, 271), mapped(255, 255, 255));
    EXPECT_NE(mapped(255, 255, 255), mapped(0, 0, 0));
}
