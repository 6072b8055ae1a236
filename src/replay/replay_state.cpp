/*
 * Carries a saved state between a file on disk and the bytes held in a replay. One function reads
 * the file into a saved_state, whose kind tells an absent file from one that failed to read. The
 * other writes those bytes to a temporary file and hands it to read_state_file, so the replay's
 * bytes pass through a file reader rather than a second parser. The loaded values land in play's
 * globals, which are cleared first.
 */
#include "replay/replay_state.h"

#include "platform/printable.h"
#include "play/world.h"
#include "saved/file_write.h"
#include "saved/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace shardfield {

saved_state capture_saved_state(const std::string &path)
{
    saved_state state;
    // Opened as the game opens it: only a regular file, never waited at.
    int error = 0;
    const int fd = path.empty() ? -1 : open_regular_file(path, error);
    if (fd < 0) {
        // error is still 0 for an empty path, so that counts as no file, as ENOENT and ENOTDIR do;
        // another error, such as EACCES, gives unreadable.
        state.kind = error != 0 && error != ENOENT && error != ENOTDIR
                         ? saved_state_kind::unreadable
                         : saved_state_kind::none;
        return state;
    }
    state.kind = saved_state_kind::bytes;
    state.bytes.resize(max_saved_state);
    std::size_t got = 0;
    while (got < state.bytes.size()) {
        const ssize_t n = read(fd, state.bytes.data() + got, state.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            state.kind = saved_state_kind::unreadable;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    close(fd);
    // A read that fails after some bytes drops them too, since only kind bytes may carry any. A
    // 300-byte file leaves got at 300 and is cut to that.
    state.bytes.resize(state.kind == saved_state_kind::bytes ? got : 0);
    return state;
}

bool load_saved_state(const saved_state &state, const std::string &replay)
{
    play::score = 0;
    play::high = 0;
    play::game_pending = 0;
    if (state.kind != saved_state_kind::bytes)
        return true;
    const char *folder = std::getenv("TMPDIR");
    std::string path =
        std::string(folder && *folder ? folder : "/tmp") + "/shardfield-state-XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    const bool written = fd >= 0 && write_all(fd, state.bytes.data(), state.bytes.size());
    // Taken before close and unlink, either of which may change errno.
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (!written) {
        if (fd >= 0)
            unlink(path.c_str());
        std::fprintf(stderr, "Error: %s: the state it was recorded from cannot be set up: %s\n",
                     printable(replay).c_str(), std::strerror(error));
        return false;
    }
    const state_read read = read_state_file(path);
    unlink(path.c_str());
    if (read == state_read::wrong_length || (read == state_read::whole && !saved_game_is_sound())) {
        drop_saved_game();
        std::fprintf(stderr,
                     "Warning: the saved game %s was recorded from is damaged and has been"
                     " dropped; the scores are kept.\n",
                     printable(replay).c_str());
    }
    return true;
}

}  // namespace shardfield
