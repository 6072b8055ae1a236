// The page's calls into the program, built only by the web build (web/CMakeLists.txt): the
// page's script asks for a save when the page is hidden or closed, opens a gamepad shown
// late, and asks for a copy of the replay so far. They sit here, with the program, since
// they reach the saved game, the joystick the start-up owns and the recorder; the browser's
// side of the platform seam (platform/platform_web.cpp) reaches none of them.
#include "platform/platform.h"
#include "play/world.h"
#include "replay/replay.h"
#include "saved/state_file.h"
#include "shardfield/setup.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

// The page's storage hooks: the game as it stands is written to the state file, as a
// closed window would have it (a game in progress has its score count for the high
// score), and handed to the browser's storage. Called when the page is hidden or closed.
extern "C" EMSCRIPTEN_KEEPALIVE void shardfield_save_now()
{
    using namespace play;
    if (shardfield::state_path.empty())
        return;  // not started yet: nothing loaded, nothing to keep
    const int32_t kept_high = high;
    if (game_pending == 1 && score >= high)
        high = score;
    shardfield::save_state();
    high = kept_high;  // the running game and title go on as they were
    shardfield::persist_state();
}

// A gamepad the browser has shown the page since the start (it shows one only after a
// button press): opened as the start-up opens one, unless one is open already.
extern "C" EMSCRIPTEN_KEEPALIVE void shardfield_open_gamepad(int index)
{
    if (shardfield::js == nullptr)
        shardfield::js = SDL_JoystickOpen(index);
}

// The page's "save the replay" (web/replay.js): a complete replay of the run so far, written
// beside the recording at the start of the next frame; the page hears where, or that there
// is none (nothing recorded, or the recording has ended).
EM_JS(void, page_replay_copied, (const char *path, int written), {
    if (Module['replayCopied'])
        Module['replayCopied'](UTF8ToString(path), written !== 0);
});

extern "C" EMSCRIPTEN_KEEPALIVE void shardfield_save_replay()
{
    static std::string copy_path;
    copy_path = shardfield::replay_options.record_path + ".copy";
    shardfield::request_replay_copy(
        copy_path, [](bool written) { page_replay_copied(copy_path.c_str(), written ? 1 : 0); });
}
