// Fuzz target for the replay reader: any bytes as a replay. check_replay either refuses
// them with a reason, or every record of them decodes again, in order, to the frame count
// the end record gives and no further; then the events of a few hundred of those frames
// reach the title and the game as a playback would hand them over, so that an event the
// reader lets through but the game could not take shows up as a sanitizer report.
#include "fuzz_display.h"
#include "play/game.h"
#include "play/world.h"
#include "render/target.h"
#include "replay/replay_file.h"
#include "saved/state_file.h"
#include "title/title.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t played_frames = 300;

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "replay_fuzz: %s\n", what.c_str());
    std::abort();
}

bool ends_a_frame(const shardfield::replay_record &record)
{
    return record.kind == shardfield::kind_frame_end ||
           record.kind == shardfield::kind_frame_end_full;
}

// One frame of whichever loop is running, as main alternates them.
void run_frame(bool &in_game)
{
    if (!in_game) {
        title::title_frame();
        if (title::title_done()) {
            play::begin_game();
            in_game = true;
        }
    } else {
        play::game_frame();
        if (play::done) {
            play::end_game();
            title::begin_title();
            in_game = false;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "replay_fuzz: no SDL: %s\n", SDL_GetError());
        std::abort();
    }
    open_fuzz_display("replay_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    using namespace shardfield;
    replay_contents contents;
    std::string error;
    if (!check_replay(data, size, contents, error)) {
        if (error.empty())
            fail("refused without a reason");
        return 0;
    }
    if (contents.header.state.bytes.size() > max_saved_state)
        fail("a saved state longer than a read of the file takes");

    shardfield::drop_saved_game();
    play::score = play::high = 0;
    std::srand(contents.header.seed);
    title::begin_title();
    bool in_game = false;
    std::size_t at = contents.body_at;
    uint32_t frame = 1;
    replay_record record;
    for (;;) {
        if (!decode_record(data, size, at, frame, record, error))
            fail("a checked replay fails to decode at frame " + std::to_string(frame) + ": " + error);
        if (record.kind == kind_end)
            break;
        if (ends_a_frame(record)) {
            if (frame <= played_frames)
                run_frame(in_game);
            ++frame;
        } else if (frame <= played_frames) {
            SDL_PushEvent(&record.event);
        }
    }
    if (record.end.frames != frame - 1 || at != size)
        fail("the end record and the frames read disagree");
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    if (in_game)
        play::end_game();
    return 0;
}
