#include "replay/replay_viewer.h"

#include "play/pause.h"
#include "play/window.h"
#include "render/screen_copy.h"
#include "render/target.h"

#include <SDL.h>

#include <vector>

namespace shardfield {

namespace {

bool paused = false;        // the viewer holds the playback
std::vector<Uint8> pixels;  // the frame under the viewer's "PAUSED", made at the first need
render::screen_copy frame_copy{};

// The screen as it is now, on the display, as the loops show a frame.
void show_screen()
{
    render::show_frame();
}

bool take_frame()
{
    if (pixels.empty()) {
        pixels.assign(render::screen_copy_capacity, 0);
        frame_copy = {pixels.data(), false, 0, 0, 0, 0, 0, 0, {}};
    }
    return render::take_screen_copy(frame_copy);
}

// The display is the viewer's: switched without the game knowing, and given back the
// picture it showed.
void switch_display()
{
    if (!paused)
        take_frame();
    render::toggle_fullscreen();
    render::put_screen_copy(frame_copy);
    if (paused)
        play::draw_paused_text();
    show_screen();
}

void toggle_pause()
{
    if (!paused) {
        paused = take_frame();
        if (paused) {
            play::draw_paused_text();
            show_screen();
        }
    } else {
        paused = false;
        render::put_screen_copy(frame_copy);
        show_screen();
    }
}

// True when the event asks to stop.
bool viewer_event(const SDL_Event &event, bool may_pause)
{
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_VIDEOEXPOSE:
        show_screen();
        return false;
    case SDL_VIDEORESIZE:  // the window follows once the queue is empty, as in play
        render::note_resize(event.resize.w, event.resize.h);
        return false;
    case SDL_KEYDOWN: {
        const SDL_keysym &key = event.key.keysym;
        if (key.sym == SDLK_ESCAPE)
            return true;
        if (play::is_fullscreen_key(key))
            switch_display();
        else if ((key.sym == SDLK_p || key.sym == SDLK_PAUSE) && may_pause)
            toggle_pause();
        return false;
    }
    default:
        return false;  // everything else of the viewer's is ignored
    }
}

bool take_events(bool may_pause)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (viewer_event(event, may_pause))
            return true;
    render::follow_resize();
    return false;
}

}  // namespace

bool follow_viewer(bool may_pause)
{
    if (take_events(may_pause))
        return true;
    while (paused) {
        SDL_Delay(play::idle_ms);
        if (take_events(may_pause))
            return true;
    }
    return false;
}

void forget_viewer()
{
    paused = false;
    pixels.clear();
    pixels.shrink_to_fit();
    frame_copy = {};
}

}  // namespace shardfield
