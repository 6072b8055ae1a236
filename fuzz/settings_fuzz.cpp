// Fuzz target for the settings file: any bytes as its text. The reader must warn in its
// one format, at most max_warnings lines and a count, and leave bindings the rest of the
// game can trust: within their arrays, no key or button in two actions, Tab only where the
// title keeps it, the display settings in range. Then every binding must work: a press of
// each input of an action reaches the loop as a default key or button of that action.
#include "play/controls.h"
#include "shardfield/settings.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using play::input_kind;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "settings_fuzz: %s\n", what);
    std::abort();
}

bool is_default_of(int action, const SDL_Event &e)
{
    const play::binding_type &b = play::default_bindings[action];
    for (int i = 0; i < b.count; ++i) {
        const play::input_type &d = b.inputs[i];
        if ((e.type == SDL_KEYDOWN && d.kind == input_kind::key && d.key == e.key.keysym.sym &&
             (d.mod == 0 || (e.key.keysym.mod & d.mod) != 0)) ||
            (e.type == SDL_JOYBUTTONDOWN && d.kind == input_kind::button &&
             d.button == e.jbutton.button) ||
            (e.type == SDL_JOYBUTTONDOWN && d.kind == input_kind::other_buttons &&
             e.jbutton.button >= 2))
            return true;
    }
    return false;
}

void check_warnings(const std::string &printed)
{
    int lines = 0;
    std::size_t start = 0;
    while (start < printed.size()) {
        const std::size_t end = printed.find('\n', start);
        if (end == std::string::npos)
            fail("a warning without its newline");
        const std::string_view line(printed.data() + start, end - start);
        if (line.rfind("Warning: fuzz.ini:", 0) != 0)
            fail("a warning in another format");
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20)
                fail("a control character in a warning");
        ++lines;
        start = end + 1;
    }
    // Each warning shown may have the name it was perhaps meant for on a line after it.
    if (lines > 2 * shardfield::max_warnings + 1)
        fail("more warnings than are shown");
}

void check_bindings()
{
    for (int a = 0; a < play::action_count; ++a) {
        const play::binding_type &b = play::bindings[a];
        if (b.count < 0 || b.count > play::max_inputs)
            fail("a binding's count out of range");
        for (int i = 0; i < b.count; ++i) {
            const play::input_type &in = b.inputs[i];
            if (in.kind == input_kind::key && play::key_name(in.key) == nullptr)
                fail("a key without a name");
            if (in.kind == input_kind::button && (in.button < 0 || in.button > 255))
                fail("a button out of range");
            if (in.kind == input_kind::hat && in.button != SDL_HAT_UP &&
                in.button != SDL_HAT_RIGHT && in.button != SDL_HAT_DOWN && in.button != SDL_HAT_LEFT)
                fail("a way of the hat that is none");
            if (play::clash_with_title(play::action(a), in) != SDLK_UNKNOWN)
                fail("a key the title keeps for itself");
            for (int c = a + 1; c < play::action_count; ++c)
                for (int j = 0; j < play::bindings[c].count; ++j)
                    if (play::inputs_clash(in, play::bindings[c].inputs[j]))
                        fail("one input in two actions");
        }
    }
    if (play::turn_axis < play::no_axis || play::turn_axis > play::max_axis)
        fail("the turning axis out of range");
    const auto &d = shardfield::display_settings;
    if (d.scale < 0 || d.scale > shardfield::max_scale || (d.fullscreen != 0 && d.fullscreen != 1))
        fail("a display setting out of range");
}

// A press of each input of each action, in the loop where the action counts.
void check_presses()
{
    for (int a = 0; a < play::action_count; ++a) {
        const play::action which = play::action(a);
        const bool title = which == play::action::new_game || which == play::action::toggle_fullscreen;
        const bool game = which != play::action::new_game;
        const play::binding_type &b = play::bindings[a];
        for (int i = 0; i < b.count; ++i) {
            const play::input_type &in = b.inputs[i];
            SDL_Event e{};
            if (in.kind == input_kind::key) {
                e.type = SDL_KEYDOWN;
                e.key.type = SDL_KEYDOWN;
                e.key.keysym.sym = in.key;
                e.key.keysym.mod = SDLMod(in.mod == KMOD_ALT ? KMOD_LALT
                                          : in.mod == KMOD_CTRL ? KMOD_RCTRL : KMOD_NONE);
            } else if (in.kind == input_kind::button) {
                e.type = SDL_JOYBUTTONDOWN;
                e.jbutton.type = SDL_JOYBUTTONDOWN;
                e.jbutton.button = Uint8(in.button);
            } else if (in.kind != input_kind::hat) {
                continue;  // every button no action names: looked at through those below
            }
            for (const play::input_context context :
                 {play::input_context::title, play::input_context::game}) {
                if ((context == play::input_context::title && !title) ||
                    (context == play::input_context::game && !game))
                    continue;
                SDL_Event copy = e;
                if (in.kind == input_kind::hat) {
                    if (!play::translate_hat_way(in.button, true, context, copy))
                        fail("a bound way of the hat held back");
                    SDL_Event release;
                    if (!play::translate_hat_way(in.button, false, context, release))
                        fail("a way of the hat let go of without its release");
                } else if (!play::translate_event(copy, context)) {
                    fail("a bound input held back");
                }
                if (!is_default_of(a, copy))
                    fail("a bound input arriving as another action's");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    char *buffer = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&buffer, &length);
    if (out == nullptr)
        return 0;
    shardfield::reset_settings();
    const int problems = shardfield::read_settings_text("fuzz.ini", text, out);
    std::fclose(out);
    const std::string printed(buffer, length);
    std::free(buffer);
    if (problems < 0 || (problems == 0) != printed.empty())
        fail("the count of problems is not what was printed");
    check_warnings(printed);
    check_bindings();
    check_presses();
    return 0;
}
