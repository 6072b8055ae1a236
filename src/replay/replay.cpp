// replay/replay: the recorder and the player (see replay.h). A frame of the replay is
// one pass of either loop through play::poll_event; its check is the proof as the next
// pass begins (or the run ends), after everything the frame and the loops did after it.
// Over 400 lines because the two are one another's mirror, best read side by side: each
// way a recording can end beside the way its playback ends there.
#include "replay/replay.h"

#include "platform/platform.h"
#include "platform/printable.h"
#include "play/input.h"
#include "play/window.h"
#include "render/digest.h"
#include "replay/proof.h"
#include "replay/replay_file.h"
#include "replay/replay_state.h"
#include "replay/replay_viewer.h"
#include "saved/file_write.h"
#include "saved/state_file.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace shardfield {

replay_request replay_options;

namespace {

// The recording.

constexpr std::size_t record_buffer_size = 65536;  // bytes written at a time
// No frame's events come near this: once the file is this close to the most a replay may
// hold, the recording ends with the last whole frame and the game goes on unrecorded.
constexpr std::size_t frame_reserve = 1u << 20;

struct recording_type {
    bool on = false;               // started, and neither put in place nor given up
    bool ended = false;            // its end record is in: nothing more is recorded
    bool lost = false;             // asked for, and could not be saved
    bool loss_said = false;        // the error saying so is out
    replacement_file file;
    replay_header header;
    unsigned char buffer[record_buffer_size];
    std::size_t buffered = 0;      // bytes in buffer, not yet in the file
    uint64_t flushed = 0;          // bytes in the file
    int error = 0;                 // errno of the first write that failed
    uint32_t frame = 0;            // frames begun
    uint64_t last_frame_end = 0;   // bytes up to the end of the last whole frame
    uint64_t last_world = 0;       // the world hash at that end
    uint64_t last_picture = 0;     // the picture's digest there
    std::string copy_path;         // a complete copy to write at the next frame, or empty
    void (*copy_written)(bool) = nullptr;
};
recording_type rec;
bool exit_handler_set = false;  // end_recording_at_exit is registered with atexit

uint64_t recorded_size()
{
    return rec.flushed + rec.buffered;
}

void say_recording_lost()
{
    if (rec.loss_said)
        return;
    rec.loss_said = true;
    std::fprintf(stderr, "Error: the replay could not be saved as %s\n",
                 printable(rec.file.target).c_str());
}

// The recording stops here and its unfinished file is removed: it could never be finished
// (a write failed), or the saved game needs the room it takes. Nothing more is recorded.
void give_up_recording()
{
    abandon_replacement(rec.file);
    play::set_event_hooks({});
    render::keep_digest(false);
    set_room_for_saves(nullptr);
    rec.on = false;
    rec.lost = true;
}

// A save of the game that found the disk full: the unfinished replay gives way to it.
bool make_room_for_the_save()
{
    if (!rec.on)
        return false;
    give_up_recording();
    std::fprintf(stderr,
                 "Warning: the disk is full: the unfinished replay %s is removed, so that the"
                 " game can be saved.\n",
                 printable(rec.file.target).c_str());
    return true;
}

void flush_recording()
{
    if (rec.buffered > 0 && rec.error == 0) {
        const struct sigaction before = ignore_file_size_signal();
        if (!write_all(rec.file.fd, rec.buffer, rec.buffered))
            rec.error = errno;
        restore_file_size_signal(before);
        // Before its end, a replay whose write failed is lost; its file would only take room
        // (on a full disk, the room the saved game needs at the end). The last write's
        // failure is reported as the file is put in place.
        if (rec.error != 0 && !rec.ended) {
            give_up_recording();
            std::fprintf(stderr,
                         "Warning: the replay %s could not be written (%s); its unfinished file"
                         " is removed, and the rest of the run is not recorded.\n",
                         printable(rec.file.target).c_str(), std::strerror(rec.error));
        }
    }
    rec.flushed += rec.buffered;
    rec.buffered = 0;
}

void put(const unsigned char *bytes, std::size_t size)
{
    // Only a frame of more events than a player could make in an hour goes this far; the
    // file would be too large to play, so the recording fails instead.
    if (recorded_size() + size > max_replay_size - max_record_size && rec.error == 0)
        rec.error = EFBIG;
    if (rec.buffered + size > sizeof rec.buffer)
        flush_recording();
    std::memcpy(rec.buffer + rec.buffered, bytes, size);
    rec.buffered += size;
}

void end_recorded_frame()
{
    unsigned char out[max_record_size];
    const uint64_t world = world_hash();
    const uint64_t picture = render::picture_digest();
    const std::size_t size =
        rec.frame % full_check_every == 0
            ? encode_full_frame_end({frame_hash(), world, picture}, out)
            : encode_frame_end(frame_check_byte(rec.frame, world, picture), out);
    put(out, size);
    rec.last_frame_end = recorded_size();
    rec.last_world = world;
    rec.last_picture = picture;
}

// The last whole frame's check, as an end record carries it.
replay_check last_check(bool with_frame)
{
    return {with_frame ? frame_hash() : 0, rec.last_world, rec.last_picture};
}

// The recording's last record: nothing is recorded after it.
void put_end(const replay_end &end)
{
    unsigned char out[max_record_size];
    put(out, encode_end(end, out));
    play::set_event_hooks({});
    render::keep_digest(false);
    rec.ended = true;
}

// The file flushed and put in place, or, when that fails, said to be lost.
void put_in_place()
{
    if (!rec.on)
        return;  // given up already
    flush_recording();
    rec.on = false;
    set_room_for_saves(nullptr);
    const struct sigaction before = ignore_file_size_signal();
    const bool saved = commit_replacement(rec.file, rec.error);
    restore_file_size_signal(before);
    if (!saved) {
        rec.lost = true;
        say_recording_lost();
    }
}

void finish_recording(const replay_end &end)
{
    put_end(end);
    put_in_place();
}

// A complete replay of the run so far, written to copy_path: the file as it stands with
// an end of its own, copied through the emptied buffer (a long run's replay is never held
// in memory twice). The recording itself goes on.
void write_replay_copy()
{
    flush_recording();
    replacement_file file;
    bool written = rec.error == 0 && begin_replacement(rec.copy_path, file);
    int error = 0;
    for (uint64_t at = 0; written && at < rec.flushed;) {
        const std::size_t want = std::size_t(std::min<uint64_t>(sizeof rec.buffer, rec.flushed - at));
        const ssize_t n = pread(rec.file.fd, rec.buffer, want, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0 && write_all(file.fd, rec.buffer, std::size_t(n));
        if (!written)
            error = n == 0 ? EIO : errno;  // the file ended early, or a call failed
        at += n > 0 ? uint64_t(n) : 0;
    }
    unsigned char out[max_record_size];
    const replay_end end{replay_ending::cut, rec.frame, true, last_check(true)};
    if (written && !write_all(file.fd, out, encode_end(end, out))) {
        written = false;
        error = errno;
    }
    if (file.fd >= 0)
        written = commit_replacement(file, written ? 0 : error != 0 ? error : EIO) && written;
    rec.copy_path.clear();
    if (rec.copy_written != nullptr)
        rec.copy_written(written);
}

void record_pass_begins()
{
    if (rec.frame > 0)
        end_recorded_frame();
    if (!rec.on)
        return;  // given up at that frame's end
    if (!rec.copy_path.empty() && rec.frame > 0)
        write_replay_copy();
    if (recorded_size() + frame_reserve > max_replay_size) {
        std::fprintf(stderr,
                     "Warning: the replay %s has reached the most a replay holds; the rest"
                     " of the run is not recorded.\n",
                     printable(rec.file.target).c_str());
        finish_recording({replay_ending::cut, rec.frame, true, last_check(true)});
        return;
    }
    ++rec.frame;
}

void record_event(const SDL_Event &event)
{
    unsigned char out[max_record_size];
    const std::size_t size = encode_event(event, out);
    if (size > 0)
        put(out, size);
}

// Any other end of the program (a display that could not be opened again): the frame in
// progress cannot be proved, so the replay ends with the last whole one.
void end_recording_at_exit()
{
    if (rec.lost)
        say_recording_lost();
    if (!rec.on)
        return;
    if (rec.ended) {
        put_in_place();  // its end is written already
        return;
    }
    if (rec.frame == 0) {
        play::set_event_hooks({});
        rec.on = false;
        abandon_replacement(rec.file);
        return;
    }
    if (rec.last_frame_end >= rec.flushed) {
        rec.buffered = std::size_t(rec.last_frame_end - rec.flushed);
    } else if (rec.error == 0 && (ftruncate(rec.file.fd, off_t(rec.last_frame_end)) != 0 ||
                                  lseek(rec.file.fd, off_t(rec.last_frame_end), SEEK_SET) < 0)) {
        rec.error = errno;
    } else {
        rec.flushed = rec.last_frame_end;
        rec.buffered = 0;
    }
    finish_recording({replay_ending::cut, rec.frame - 1, false, last_check(false)});
}

// Does path name the same place as other (the same folder and name, or, where both are
// there, the same file)?
bool is_same_place(const std::string &path, const std::string &other)
{
    struct stat a, b;
    if (stat(path.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return name_of(path) == name_of(other) && stat(folder_of(path).c_str(), &a) == 0 &&
           stat(folder_of(other).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Why a recording cannot go to path, or null: found at the start, before a game is played
// for nothing. The replay is renamed into place at the end: it must not take the place of
// the saved game or of its lock (a copy started later would then hold a lock of its own,
// unseen by one running), nor of anything but a plain file, such as a device or a FIFO.
const char *refusal_to_record(const std::string &path)
{
    struct stat info;
    const bool there = stat(path.c_str(), &info) == 0;
    if (there && S_ISDIR(info.st_mode))
        return std::strerror(EISDIR);
    const std::string state = home_state_path();
    if (!state.empty() && is_same_place(path, state))
        return "that is the saved game's file";
    if (!state.empty() && is_same_place(path, state_lock_path(state)))
        return "that is the saved game's lock file";
    if (there && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)))
        return "that is a device, not a plain file";
    if (there && S_ISFIFO(info.st_mode))
        return "that is a FIFO, not a plain file";
    if (there && !S_ISREG(info.st_mode))
        return "that is not a plain file";
    return nullptr;
}

void start_recording()
{
    rec.header.state = capture_saved_state(state_path);
    std::vector<unsigned char> header;
    encode_header(rec.header, header);
    put(header.data(), header.size());
    rec.last_frame_end = recorded_size();
    play::event_hooks hooks;
    hooks.pass_begins = record_pass_begins;
    hooks.taken = record_event;
    play::set_event_hooks(hooks);
    render::keep_digest(true);
    set_room_for_saves(make_room_for_the_save);
    if (!exit_handler_set)
        std::atexit(end_recording_at_exit);
    exit_handler_set = true;
}

// The playback.

struct playback_type {
    bool on = false;
    std::vector<unsigned char> data;  // the whole replay, checked
    replay_contents contents;
    std::size_t at = 0;               // the next record
    uint32_t frame = 0;               // frames begun
    uint32_t differs_at = 0;          // the frame found to differ, 0 while none
    replay_record frame_end;          // the end of the frame last played, checked next
    std::chrono::steady_clock::time_point started;
};
playback_type pb;

// The replay's name as the messages show it.
std::string played_path()
{
    return printable(replay_options.play_path);
}

playback_ending ending_hook = nullptr;
void (*program_shutdown)() = nullptr;

[[noreturn]] void end_playback_with(int status)
{
    std::fflush(stdout);
    if (ending_hook != nullptr)
        ending_hook(status);
    if (program_shutdown != nullptr)
        program_shutdown();
    end_program(status);
}

[[noreturn]] void differs(uint32_t frame)
{
    pb.differs_at = frame;
    std::fprintf(stderr, "Error: %s: the replay differs from the recorded game at frame %u\n",
                 played_path().c_str(), unsigned(frame));
    end_playback_with(1);
}

replay_record next_record(std::size_t &at)
{
    replay_record record;
    std::string error;
    // Everything was decoded once already; this cannot fail.
    if (!decode_record(pb.data.data(), pb.data.size(), at, pb.frame, record, error))
        differs(pb.frame);
    return record;
}

void check_frame()
{
    const uint64_t world = world_hash();
    const uint64_t picture = render::picture_digest();
    const replay_check &full = pb.frame_end.full;
    if (pb.frame_end.kind == kind_frame_end_full
            ? world != full.world_hash || picture != full.picture_digest ||
                  frame_hash() != full.frame_hash
            : frame_check_byte(pb.frame, world, picture) != pb.frame_end.check)
        differs(pb.frame);
}

[[noreturn]] void check_end(const replay_end &end)
{
    if (world_hash() != end.check.world_hash ||
        render::picture_digest() != end.check.picture_digest ||
        (end.has_frame_hash && frame_hash() != end.check.frame_hash))
        differs(end.frames);
    if (replay_options.verify) {
        // The checker says what the run holds (replay/verify).
    } else if (replay_options.timedemo) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - pb.started).count();
        std::printf("%s: %u frames in %.3f seconds, %.1f frames per second, verified\n",
                    played_path().c_str(), unsigned(end.frames), seconds,
                    seconds > 0 ? end.frames / seconds : 0.0);
    } else {
        std::printf("%s: %u frames, verified\n", played_path().c_str(), unsigned(end.frames));
    }
    end_playback_with(0);
}

[[noreturn]] void stopped_by_viewer()
{
    std::printf("%s: stopped at frame %u of %u\n", played_path().c_str(), unsigned(pb.frame),
                unsigned(pb.contents.end.frames));
    end_playback_with(0);
}

void playback_pass_begins()
{
    if (pb.frame == 0)
        pb.started = std::chrono::steady_clock::now();
    else
        check_frame();
    std::size_t at = pb.at;
    const replay_record next = next_record(at);
    if (next.kind == kind_end) {
        // The replay ends here while the game goes on: right only for a recording cut off
        // as the game went on.
        if (next.end.ending != replay_ending::cut)
            differs(pb.frame);
        check_end(next.end);
    }
    if (!replay_options.verify && follow_viewer(!replay_options.timedemo))
        stopped_by_viewer();
    ++pb.frame;
}

bool next_replayed_event(SDL_Event &event)
{
    for (;;) {
        std::size_t at = pb.at;
        const replay_record record = next_record(at);
        if (record.kind == kind_end)
            return false;  // left for the next pass to find
        pb.at = at;
        if (record.kind == kind_frame_end || record.kind == kind_frame_end_full) {
            pb.frame_end = record;
            return false;
        }
        // A switch of the display reached the recorded game; the display is the viewer's.
        if (record.event.type == SDL_KEYDOWN && play::is_fullscreen_key(record.event.key.keysym))
            continue;
        event = record.event;
        return true;
    }
}

void start_playback()
{
    if (!load_saved_state(pb.contents.header.state, replay_options.play_path))
        end_playback_with(1);
    play::unpaced = replay_options.timedemo || replay_options.verify ? 1 : 0;
    play::event_hooks hooks;
    hooks.pass_begins = playback_pass_begins;
    hooks.replayed = next_replayed_event;
    play::set_event_hooks(hooks);
    render::keep_digest(true);
}

}  // namespace

bool load_playback(std::string &error)
{
    if (!load_replay(replay_options.play_path, pb.data, pb.contents, error))
        return false;
    const std::string &recorded_by = pb.contents.header.game_version;
    if (recorded_by != game_version)
        std::fprintf(stderr,
                     "Warning: %s was recorded by Shardfield %s; this is %s, which may"
                     " play it otherwise.\n",
                     played_path().c_str(), printable(recorded_by).c_str(), game_version);
    pb.at = pb.contents.body_at;
    pb.frame = 0;
    pb.differs_at = 0;
    pb.on = true;
    return true;
}

unsigned int playback_seed()
{
    return pb.contents.header.seed;
}

const std::string &playback_version()
{
    return pb.contents.header.game_version;
}

void prepare_replay(unsigned int &seed)
{
    if (!replay_options.play_path.empty()) {
        std::string error;
        if (!load_playback(error)) {
            std::fprintf(stderr, "Error: %s\n", printable(error).c_str());
            std::exit(1);
        }
        seed = playback_seed();
    }
    if (!replay_options.record_path.empty()) {
        const std::string &path = replay_options.record_path;
        if (const char *refused = refusal_to_record(path)) {
            std::fprintf(stderr, "Error: cannot record a replay as %s: %s\n",
                         printable(path).c_str(), refused);
            std::exit(1);
        }
        if (!begin_replacement(path, rec.file)) {
            std::fprintf(stderr, "Error: cannot record a replay as %s\n", printable(path).c_str());
            std::exit(1);
        }
        rec.on = true;
        rec.header.game_version = game_version;
        rec.header.seed = seed;
    }
}

void start_run()
{
    if (pb.on) {
        start_playback();
        return;
    }
    load_state();
    if (rec.on)
        start_recording();
}

void end_playback()
{
    if (!pb.on)
        return;
    check_frame();
    std::size_t at = pb.at;
    const replay_record next = next_record(at);
    // The recorded game went on, or was cut off while it went on: this one has ended.
    if (next.kind != kind_end || next.end.ending != replay_ending::program_ended)
        differs(pb.frame);
    check_end(next.end);
}

void close_recording()
{
    if (!rec.on || rec.ended)
        return;
    end_recorded_frame();
    put_end({replay_ending::program_ended, rec.frame, true, last_check(true)});
}

bool end_recording()
{
    close_recording();
    put_in_place();
    if (rec.lost)
        say_recording_lost();
    return !rec.lost;
}

bool playing_back()
{
    return pb.on;
}

uint32_t playback_frame()
{
    return pb.frame;
}

uint32_t playback_differs_at()
{
    return pb.differs_at;
}

void set_program_shutdown(void (*shutdown)())
{
    program_shutdown = shutdown;
}

void set_playback_ending(playback_ending ending)
{
    ending_hook = ending;
}

void forget_replays()
{
    play::set_event_hooks({});
    render::keep_digest(false);
    set_room_for_saves(nullptr);
    abandon_replacement(rec.file);
    rec.on = false;
    rec.ended = false;
    rec.lost = false;
    rec.loss_said = false;
    rec.buffered = 0;
    rec.flushed = 0;
    rec.error = 0;
    rec.frame = 0;
    rec.copy_path.clear();
    pb.on = false;
    pb.data.clear();
    pb.at = 0;
    pb.frame = 0;
    pb.differs_at = 0;
    forget_viewer();
    replay_options = {};
    play::unpaced = 0;
}

void request_replay_copy(const std::string &path, void (*replay_copy_written)(bool))
{
    if (!rec.on) {
        if (replay_copy_written != nullptr)
            replay_copy_written(false);
        return;
    }
    rec.copy_path = path;
    rec.copy_written = replay_copy_written;
}

}  // namespace shardfield
