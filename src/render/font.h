// render/font: the built-in vector font (digits and upper-case letters as line strokes)
// and the three text operations. Draws a text's strokes as one list (render/shape); owns
// no state.
#pragma once

#include "render/line.h"

namespace render {

void draw_char(signed char character, int x, int y, int size, color_type colour);
void draw_text(const char *text, int x, int y, int size, color_type colour);
void draw_centered_text(const char *text, int y, int size, color_type colour);

// Whether the font has strokes for the character (the digits and the letters A to Z);
// any other character, the space included, draws nothing but still moves the pen on.
bool has_glyph(char character);

}  // namespace render
