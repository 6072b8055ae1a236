// The fuzz targets' display: SDL's dummy driver with a 480x272 16-bit screen and a plain
// background in its format, handed to render as the game does. Ends the target (abort)
// with its name and SDL's reason when either cannot be had.
#pragma once

void open_fuzz_display(const char *target);
