// replay/verify: the checker (see verify.h). The run is played by the loops main runs, the
// replay's hooks in place of SDL's queue; its games are those replay/games follows, as the
// game loop is entered and left, so that nothing of the game changes for the checker.
#include "replay/verify.h"

#include "platform/platform.h"
#include "platform/printable.h"
#include "play/game.h"
#include "play/world.h"
#include "render/target.h"
#include "replay/replay.h"
#include "title/title.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace shardfield {

namespace {

verdict found;           // what the checker has found so far
bool json_report = false;

void show_nothing()
{
    // The picture is checked, never shown.
}

[[noreturn]] void report(int status)
{
    const std::string name = replay_options.play_path;
    // In words, a failure is only said on standard error, as --replay says it.
    const std::string out = json_report    ? verdict_json(name, found)
                            : found.verified ? verdict_text(name, found)
                                             : "";
    std::fputs(out.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "Error: could not write to standard output\n");
        std::exit(1);
    }
    std::exit(status);
}

// How the playback ends the program: with the end checked (status 0), or at the frame
// where the run differs (1, its message printed).
[[noreturn]] void playback_ended(int status)
{
    if (playback_differs_at() != 0 || status != 0) {
        found.differs_at = playback_differs_at();
        found.error = "the replay differs from the recorded game at frame " +
                      std::to_string(found.differs_at);
        found.games.clear();  // nothing of a run that strays is proven
        report(1);
    }
    close_followed_games();
    found.games = followed.games;
    found.frames = playback_frame();
    found.verified = true;
    report(0);
}

// The picture the game draws into, as the desktop's (5-6-5), and the background in it.
bool open_picture(const char *background, std::string &error)
{
    SDL_Surface *picture = SDL_CreateRGBSurface(SDL_SWSURFACE, render::screen_width,
                                                render::screen_height, render::screen_depth,
                                                0xF800, 0x07E0, 0x001F, 0);
    if (picture == nullptr) {
        error = std::string("no picture to draw into: ") + SDL_GetError();
        return false;
    }
    render::set_target(picture);
    SDL_Surface *loaded = IMG_Load(background);
    SDL_Surface *converted = loaded != nullptr ? display_format(loaded) : nullptr;
    if (converted == nullptr) {
        error = std::string("the background picture ") + background +
                " could not be read: " + SDL_GetError();
        SDL_FreeSurface(loaded);
        return false;
    }
    SDL_FreeSurface(loaded);
    render::set_background(converted);
    render::set_frame_hooks(show_nothing, nullptr);
    return true;
}

// The message of a replay that could not be read, without its "FILE: ".
std::string reason_of(const std::string &error, const std::string &name)
{
    const std::string prefix = name + ": ";
    return error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error;
}

}  // namespace

const char *ending_name(game_ending ending)
{
    switch (ending) {
    case game_ending::over:
        return "over";
    case game_ending::abandoned:
        return "abandoned";
    case game_ending::unfinished:
        break;
    }
    return "unfinished";
}

std::string verdict_text(const std::string &name, const verdict &v)
{
    const std::string shown = printable(name);
    if (!v.verified)
        return shown + ": not verified: " + printable(v.error) + "\n";
    std::string text = shown + ": seed " + std::to_string(v.seed) + ", " +
                       std::to_string(v.frames) + " frames, " + std::to_string(v.games.size()) +
                       (v.games.size() == 1 ? " game\n" : " games\n");
    for (std::size_t i = 0; i < v.games.size(); ++i) {
        const run_game &g = v.games[i];
        text += "  game " + std::to_string(i + 1) + ": score " + std::to_string(g.score) +
                ", level " + std::to_string(g.level) + ", frames " +
                std::to_string(g.first_frame) + " to " + std::to_string(g.last_frame) + ", " +
                ending_name(g.ending) +
                (g.continued ? " (continued from the saved game it began with)" : "") + "\n";
    }
    return text + shown + ": verified\n";
}

std::string verdict_json(const std::string &name, const verdict &v)
{
    std::string json = "{\"replay\":" + json_string(name) +
                       ",\"verified\":" + (v.verified ? "true" : "false");
    if (!v.verified) {
        json += ",\"damaged\":" + std::string(v.damaged ? "true" : "false");
        if (v.differs_at != 0)
            json += ",\"differs_at\":" + std::to_string(v.differs_at);
        return json + ",\"error\":" + json_string(v.error) + "}\n";
    }
    json += ",\"seed\":" + std::to_string(v.seed) + ",\"frames\":" + std::to_string(v.frames) +
            ",\"recorded_by\":" + json_string(v.recorded_by) + ",\"games\":[";
    for (std::size_t i = 0; i < v.games.size(); ++i) {
        const run_game &g = v.games[i];
        json += std::string(i > 0 ? "," : "") + "{\"score\":" + std::to_string(g.score) +
                ",\"level\":" + std::to_string(g.level) +
                ",\"first_frame\":" + std::to_string(g.first_frame) +
                ",\"last_frame\":" + std::to_string(g.last_frame) + ",\"ending\":\"" +
                ending_name(g.ending) + "\",\"continued\":" + (g.continued ? "true" : "false") +
                "}";
    }
    return json + "]}\n";
}

void verify_command(const char *background, bool json)
{
    json_report = json;
    const std::string name = replay_options.play_path;
    std::string error;
    if (!load_playback(error)) {
        std::fprintf(stderr, "Error: %s\n", printable(error).c_str());
        found.damaged = true;
        found.error = reason_of(error, name);
        report(1);
    }
    if (!open_picture(background, error)) {
        std::fprintf(stderr, "Error: %s\n", printable(error).c_str());
        found.error = error;
        report(1);
    }
    found.seed = playback_seed();
    found.recorded_by = playback_version();
    // The only seeding, as the game's start-up does it.
    std::srand(found.seed);
    set_playback_ending(playback_ended);
    start_run();
    follow_games(nullptr);
    run_loops();
    end_playback();  // checks the end and ends the program through playback_ended
    std::exit(1);    // not reached
}

}  // namespace shardfield
