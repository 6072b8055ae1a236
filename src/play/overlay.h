// play/overlay: score, level, life icons, the dying ship's icon, the zooming message and
// the game-over text, drawn over the playfield at the end of every play frame. Changes only
// text_zoom.
#pragma once

namespace play {

void draw_overlay();

}  // namespace play
