// render/changes: the cells as rectangles (take_screen_changes, with the records it reads,
// is render/restore's).
#include "render/changes.h"

namespace render {

int rects_of(const cell_marks &cells, cell_rects &rects)
{
    constexpr int most_runs = (cell_columns + 1) / 2;  // in one row
    int n = 0;
    std::array<int, most_runs> open{};  // the rectangles reaching down to this row
    int open_n = 0;
    for (int row = 0; row < cell_rows; ++row) {
        std::array<int, most_runs> reaching{};
        int reaching_n = 0;
        unsigned bits = cells[std::size_t(row)];
        while (bits != 0) {
            const int first = __builtin_ctz(bits);
            int end = first + __builtin_ctz(~(bits >> first));  // one past the run
            while ((bits >> end) != 0 && __builtin_ctz(bits >> end) <= 1) {
                const int next = end + __builtin_ctz(bits >> end);
                end = next + __builtin_ctz(~(bits >> next));
            }
            bits &= ~0u << end;  // end <= 16: the marks are 16 bits
            const auto x = Sint16(first * cell_width);
            const auto w = Uint16((end - first) * cell_width);
            int joined = -1;
            for (int i = 0; i < open_n && joined < 0; ++i) {
                const SDL_Rect &above = rects[std::size_t(open[std::size_t(i)])];
                if (above.x == x && above.w == w)
                    joined = open[std::size_t(i)];
            }
            if (joined >= 0) {
                rects[std::size_t(joined)].h = Uint16(rects[std::size_t(joined)].h + cell_height);
            } else {
                joined = n++;
                rects[std::size_t(joined)] = {x, Sint16(row * cell_height), w, Uint16(cell_height)};
            }
            reaching[std::size_t(reaching_n++)] = joined;
        }
        open = reaching;
        open_n = reaching_n;
    }
    return n;
}

}  // namespace render
