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

viewer_wish viewer_event(const SDL_Event &event, bool may_pause, bool unseen)
{
    switch (event.type) {
    case SDL_QUIT:
        return viewer_wish::close;
    case SDL_VIDEOEXPOSE:
        if (!unseen)
            show_screen();
        return viewer_wish::watch;
    case SDL_VIDEORESIZE:  // the window follows once the queue is empty, as in play
        render::note_resize(event.resize.w, event.resize.h);
        return viewer_wish::watch;
    case SDL_KEYDOWN: {
        const SDL_keysym &key = event.key.keysym;
        if (key.sym == SDLK_ESCAPE)
            return viewer_wish::stop;
        if (unseen)
            return viewer_wish::watch;
        if (play::is_fullscreen_key(key))
            switch_display();
        else if ((key.sym == SDLK_p || key.sym == SDLK_PAUSE) && may_pause)
            toggle_pause();
        return viewer_wish::watch;
    }
    default:
        return viewer_wish::watch;  // everything else of the viewer's is ignored
    }
}

viewer_wish take_events(bool may_pause, bool unseen)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        const viewer_wish wish = viewer_event(event, may_pause, unseen);
        if (wish != viewer_wish::watch)
            return wish;
    }
    if (!unseen)  // the window's picture would show the frame drawn unseen
        render::follow_resize();
    return viewer_wish::watch;
}

}  // namespace

viewer_wish follow_viewer(bool may_pause, bool unseen)
{
    viewer_wish wish = take_events(may_pause, unseen);
    while (wish == viewer_wish::watch && paused) {
        SDL_Delay(play::idle_ms);
        wish = take_events(may_pause, unseen);
    }
    return wish;
}

void forget_viewer()
{
    paused = false;
    pixels.clear();
    pixels.shrink_to_fit();
    frame_copy = {};
}

}  // namespace shardfield
