// The entry point: start-up, then the title screen and the game in turn, then shutdown.
// Every failure ends the program inside setup(); reaching the end means status 0.
#include "play/game.h"
#include "shardfield/platform.h"
#include "shardfield/setup.h"
#include "shardfield/state_file.h"
#include "title/title.h"

int main(int argc, char **argv)
{
    shardfield::setup(argc, argv);
    shardfield::load_state();

    // The title hands over to the game and back through game_pending; either of them
    // returns non-zero when the player asks to quit the program.
    for (;;) {
        if (title::title() != 0)
            break;
        if (play::game() != 0)
            break;
    }

    shardfield::save_state();
    shardfield::persist_state();
    shardfield::finish();
    shardfield::end_program(0);
}
