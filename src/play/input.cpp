#include "play/input.h"

#include "render/target.h"

namespace play {

namespace {

// The place of a mouse event on the picture (SDL's types for it differ from SDL to SDL).
template <typename Coordinate>
void place_on_picture(Coordinate &x, Coordinate &y)
{
    int px = x;
    int py = y;
    render::to_picture(px, py);
    x = Coordinate(px);
    y = Coordinate(py);
}

// A live event as the loop knows it: false when nothing of it is left for the loop.
bool live_event(SDL_Event &event, input_context context)
{
    switch (event.type) {
    case SDL_VIDEORESIZE:
        render::note_resize(event.resize.w, event.resize.h);  // followed once the queue is empty
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        place_on_picture(event.button.x, event.button.y);
        return true;
    case SDL_MOUSEMOTION:
        place_on_picture(event.motion.x, event.motion.y);
        return true;
    default:
        return translate_event(event, context);
    }
}

}  // namespace

bool poll_event(SDL_Event &event, input_context context)
{
    while (SDL_PollEvent(&event))
        if (live_event(event, context))
            return true;
    render::follow_resize();
    return false;
}

}  // namespace play
