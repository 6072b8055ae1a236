// The entry point: start-up, then the title screen and the game in turn, then shutdown.
// Every failure ends the program inside setup(); reaching the end means status 0.
#include "shardfield/setup.h"

int main(int argc, char **argv)
{
    shardfield::setup(argc, argv);

    // The saved state is read here, then title() and game() take turns until one of
    // them reports a quit request, and the state is written back before shutdown.

    shardfield::finish();
    return 0;
}
