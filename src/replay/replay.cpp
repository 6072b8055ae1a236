// replay/replay: the recorder and the player (see replay.h). A frame of the replay is
// one pass of either loop through play::poll_event; its check is the proof as the next
// pass begins (or the run ends), after everything the frame and the loops did after it.
// Over 400 lines because the two are one another's mirror, best read side by side: each
// way a recording can end beside the way its playback ends there.
#include "replay/replay.h"

#include "platform/platform.h"
#include "platform/printable.h"
#include "play/game.h"
#include "play/input.h"
#include "play/window.h"
#include "render/digest.h"
#include "replay/proof.h"
#include "replay/replay_file.h"
#include "replay/replay_state.h"
#include "replay/run_state.h"
#include "replay/replay_viewer.h"
#include "saved/file_write.h"
#include "saved/state_file.h"
#include "render/target.h"
#include "title/title.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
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
    bool quiet = false;            // a file of no name, never put in place (no --record)
};
recording_type rec;

// The complete copies to write at the next frame.
struct copy_request {
    std::string path;
    void (*written)(bool) = nullptr;
};
std::array<copy_request, max_copy_requests> copies;
int copies_waiting = 0;
bool exit_handler_set = false;  // end_recording_at_exit is registered with atexit

uint64_t recorded_size()
{
    return rec.flushed + rec.buffered;
}

// The quiet recording's file has no name: closing it is all.
void abandon_quiet_recording()
{
    if (rec.file.fd >= 0)
        close(rec.file.fd);
    rec.file.fd = -1;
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
    if (rec.quiet)
        abandon_quiet_recording();
    else
        abandon_replacement(rec.file);
    play::set_event_hooks({});
    render::keep_digest(false);
    set_room_for_saves(nullptr);
    rec.on = false;
    rec.lost = !rec.quiet;  // nobody asked for the quiet one
}

// A save of the game that found the disk full: the unfinished replay gives way to it.
bool make_room_for_the_save()
{
    if (!rec.on)
        return false;
    give_up_recording();
    if (rec.quiet)
        std::fputs("Warning: the disk is full: the run's recording is dropped, so that the game"
                   " can be saved; a game that enters the score table from now on is kept"
                   " without its replay.\n",
                   stderr);
    else
        std::fprintf(stderr,
                     "Warning: the disk is full: the unfinished replay %s is removed, so that"
                     " the game can be saved.\n",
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
            if (rec.quiet)
                std::fprintf(stderr,
                             "Warning: the run's recording could not be written (%s); the rest"
                             " of the run is not recorded, and a game that enters the score"
                             " table from now on is kept without its replay.\n",
                             std::strerror(rec.error));
            else
                std::fprintf(stderr,
                             "Warning: the replay %s could not be written (%s); its unfinished"
                             " file is removed, and the rest of the run is not recorded.\n",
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
    if (rec.quiet) {
        abandon_quiet_recording();
        return;
    }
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

// A complete replay of the run so far, written to the copy's path: the file as it stands
// with the end given, copied through the emptied buffer (a long run's replay is never held
// in memory twice). The recording itself goes on.
void write_replay_copy(const copy_request &copy, const replay_end &end)
{
    flush_recording();
    replacement_file file;
    bool written = rec.error == 0 && begin_replacement(copy.path, file);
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
    if (written && !write_all(file.fd, out, encode_end(end, out))) {
        written = false;
        error = errno;
    }
    if (file.fd >= 0)
        written = commit_replacement(file, written ? 0 : error != 0 ? error : EIO) && written;
    if (copy.written != nullptr)
        copy.written(written);
}

// Each waiting copy in the order asked, with that end; a copy's listener may ask for
// another, which waits for the next frame.
void write_waiting_copies(const replay_end &end)
{
    const int waiting = copies_waiting;
    std::array<copy_request, max_copy_requests> now;
    std::copy(copies.begin(), copies.begin() + waiting, now.begin());
    copies_waiting = 0;
    for (int i = 0; i < waiting; ++i)
        write_replay_copy(now[i], end);
}

void record_pass_begins()
{
    if (rec.frame > 0)
        end_recorded_frame();
    if (!rec.on)
        return;  // given up at that frame's end
    if (copies_waiting > 0 && rec.frame > 0)
        write_waiting_copies({replay_ending::cut, rec.frame, true, last_check(true)});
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
    if (rec.frame == 0 || rec.quiet) {
        play::set_event_hooks({});
        rec.on = false;
        if (rec.quiet)
            abandon_quiet_recording();
        else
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
    std::string name;                 // the replay's name as the messages show it
    std::size_t at = 0;               // the next record
    uint32_t frame = 0;               // frames begun
    uint32_t differs_at = 0;          // the frame found to differ, 0 while none
    replay_record frame_end;          // the end of the frame last played, checked next
    std::chrono::steady_clock::time_point started;
    // What of it is watched: the frames before first_shown run unseen and unpaced, and the
    // playback ends verified with the check of last (0: the replay's own end).
    uint32_t first_shown = 1;
    uint32_t last = 0;
    bool viewer = true;     // the viewer's keys are followed
    // Played inside a run (play_inside_run): its end comes back to the caller as an
    // outcome, and the loops are wound up with a quit the playback gives them, the frames
    // they still draw unseen.
    bool inside_run = false;
    bool ended = false;      // inside a run: the outcome is known
    bool quit_given = false;  // the loops have been given the quit that winds them up
    watch_outcome outcome;
};
playback_type pb;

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

// The playback's end: the program's, with its status, or, inside a run, the outcome kept
// for the caller and the loops wound up without a frame more shown.
void end_playback_at(watch_result result, uint32_t frame)
{
    if (!pb.inside_run)
        end_playback_with(result == watch_result::differs ? 1 : 0);
    pb.ended = true;
    pb.outcome.result = result;
    pb.outcome.frame = frame;
    render::frames_unseen = 1;
    play::unpaced = 1;
}

void differs(uint32_t frame)
{
    pb.differs_at = frame;
    std::fprintf(stderr, "Error: %s: the replay differs from the recorded game at frame %u\n",
                 pb.name.c_str(), unsigned(frame));
    end_playback_at(watch_result::differs, frame);
}

// False when the record could not be read (which cannot be: everything was decoded once
// already) and the playback has ended.
bool next_record(std::size_t &at, replay_record &record)
{
    std::string error;
    if (decode_record(pb.data.data(), pb.data.size(), at, pb.frame, record, error))
        return true;
    differs(pb.frame);
    return false;
}

// False when the frame just played differs (and the playback has ended).
bool check_frame()
{
    const uint64_t world = world_hash();
    const uint64_t picture = render::picture_digest();
    const replay_check &full = pb.frame_end.full;
    if (pb.frame_end.kind == kind_frame_end_full
            ? world != full.world_hash || picture != full.picture_digest ||
                  frame_hash() != full.frame_hash
            : frame_check_byte(pb.frame, world, picture) != pb.frame_end.check) {
        differs(pb.frame);
        return false;
    }
    return true;
}

void verified(uint32_t frame, const char *what)
{
    // Inside a run the caller says how it went, and the checker says what the run holds
    // (replay/verify).
    if (!pb.inside_run && !replay_options.verify)
        std::printf("%s: %s, verified\n", pb.name.c_str(), what);
    end_playback_at(watch_result::verified, frame);
}

void check_end(const replay_end &end)
{
    if (world_hash() != end.check.world_hash ||
        render::picture_digest() != end.check.picture_digest ||
        (end.has_frame_hash && frame_hash() != end.check.frame_hash)) {
        differs(end.frames);
        return;
    }
    char what[96];
    if (replay_options.timedemo && !pb.inside_run) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - pb.started).count();
        std::snprintf(what, sizeof what, "%u frames in %.3f seconds, %.1f frames per second",
                      unsigned(end.frames), seconds, seconds > 0 ? end.frames / seconds : 0.0);
    } else {
        std::snprintf(what, sizeof what, "%u frames", unsigned(end.frames));
    }
    verified(end.frames, what);
}

void stopped_by_viewer(viewer_wish wish)
{
    if (!pb.inside_run)
        std::printf("%s: stopped at frame %u of %u\n", pb.name.c_str(), unsigned(pb.frame),
                    unsigned(pb.contents.end.frames));
    end_playback_at(wish == viewer_wish::close ? watch_result::closed : watch_result::stopped,
                    pb.frame);
}

// The frames before the first shown run unseen, as fast as they go; the page gets its
// turn now and then all the same, and the viewer may still stop it.
constexpr uint32_t unseen_look_every = 512;  // frames

// The frames shown go at the game's pace, but for a timedemo's and the checker's.
int32_t shown_unpaced()
{
    return (replay_options.timedemo || replay_options.verify) && !pb.inside_run ? 1 : 0;
}

void show_from_here()
{
    render::frames_unseen = 0;
    play::unpaced = shown_unpaced();
}

void playback_pass_begins()
{
    if (pb.ended)
        return;
    if (pb.frame == 0)
        pb.started = std::chrono::steady_clock::now();
    else if (!check_frame())
        return;
    if (pb.last > 0 && pb.frame == pb.last) {
        char what[64];
        std::snprintf(what, sizeof what, "frames %u to %u", unsigned(pb.first_shown),
                      unsigned(pb.last));
        verified(pb.frame, what);
        return;
    }
    std::size_t at = pb.at;
    replay_record next;
    if (!next_record(at, next))
        return;
    if (next.kind == kind_end) {
        // The replay ends here while the game goes on: right only for a recording cut off
        // as the game went on.
        if (next.end.ending != replay_ending::cut)
            differs(pb.frame);
        else
            check_end(next.end);
        return;
    }
    const bool unseen = pb.frame + 1 < pb.first_shown;
    if (pb.viewer && (!unseen || pb.frame % unseen_look_every == 0)) {
        const viewer_wish wish = follow_viewer(!replay_options.timedemo && !unseen, unseen);
        if (wish != viewer_wish::watch) {
            stopped_by_viewer(wish);
            return;
        }
    }
    if (unseen && pb.frame % unseen_look_every == 0)
        SDL_Delay(0);
    ++pb.frame;
    if (pb.frame == pb.first_shown)
        show_from_here();
}

bool next_replayed_event(SDL_Event &event)
{
    if (pb.ended) {
        if (pb.quit_given)
            return false;
        pb.quit_given = true;
        event = {};
        event.type = SDL_QUIT;
        return true;
    }
    for (;;) {
        std::size_t at = pb.at;
        replay_record record;
        if (!next_record(at, record))
            return next_replayed_event(event);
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

// The replay's data in pb, its first record next.
void begin_playback_of(const std::string &name)
{
    pb.name = printable(name);
    const std::string &recorded_by = pb.contents.header.game_version;
    if (recorded_by != game_version)
        std::fprintf(stderr,
                     "Warning: %s was recorded by Shardfield %s; this is %s, which may"
                     " play it otherwise.\n",
                     pb.name.c_str(), printable(recorded_by).c_str(), game_version);
    pb.at = pb.contents.body_at;
    pb.frame = 0;
    pb.differs_at = 0;
    pb.on = true;
}

// False when the state it began with could not be set up.
bool start_playback(const std::string &path)
{
    if (!load_saved_state(pb.contents.header.state, path))
        return false;
    play::unpaced = shown_unpaced();
    if (pb.first_shown > 1) {
        render::frames_unseen = 1;
        play::unpaced = 1;
    }
    play::event_hooks hooks;
    hooks.pass_begins = playback_pass_begins;
    hooks.replayed = next_replayed_event;
    play::set_event_hooks(hooks);
    render::keep_digest(true);
    return true;
}

// The loops have ended by themselves: the recorded run must have ended there too.
void check_last_frame()
{
    if (!check_frame())
        return;
    std::size_t at = pb.at;
    replay_record next;
    if (!next_record(at, next))
        return;
    // The recorded game went on, or was cut off while it went on: this one has ended.
    if (next.kind != kind_end || next.end.ending != replay_ending::program_ended)
        differs(pb.frame);
    else
        check_end(next.end);
}

// The quiet recording's file: one of no name in the folder, made with O_TMPFILE, or
// made with a name and unlinked at once where the file system cannot. -1 when neither.
int open_quiet_recording(const std::string &folder)
{
#ifdef O_TMPFILE
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    std::string path = folder + "/.recording-XXXXXX";
    const int named = mkostemp(path.data(), O_CLOEXEC);
    if (named >= 0)
        unlink(path.c_str());
    return named;
}

void prepare_quiet_recording()
{
    rec.on = true;
    rec.quiet = true;
    rec.file = {};
    rec.file.fd = open_quiet_recording(replay_options.quiet_record_folder);
    if (rec.file.fd < 0)
        rec.error = errno != 0 ? errno : EIO;  // nothing is written; copies are refused
}

}  // namespace

bool load_playback(std::string &error)
{
    if (!load_replay(replay_options.play_path, pb.data, pb.contents, error))
        return false;
    begin_playback_of(replay_options.play_path);
    pb.first_shown = std::max<uint32_t>(replay_options.first_frame, 1);
    pb.last = replay_options.last_frame;
    pb.viewer = !replay_options.verify;  // the checker has no display to watch on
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
    } else if (replay_options.play_path.empty() && !replay_options.quiet_record_folder.empty()) {
        prepare_quiet_recording();
    }
    if (rec.on) {
        rec.header.game_version = game_version;
        rec.header.seed = seed;
    }
}

void start_run()
{
    if (pb.on) {
        if (!start_playback(replay_options.play_path))
            end_playback_with(1);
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
    check_last_frame();
}

void close_recording()
{
    if (!rec.on || rec.ended)
        return;
    end_recorded_frame();
    // Copies asked for in the last frame end as the recording does.
    const replay_end end{replay_ending::program_ended, rec.frame, true, last_check(true)};
    write_waiting_copies(end);
    put_end(end);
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

uint32_t run_frame()
{
    if (pb.on)
        return pb.frame;
    return rec.on ? rec.frame : 0;
}

uint32_t run_seed()
{
    return rec.header.seed;
}

void run_loops()
{
    for (;;) {
        if (title::title() != 0)
            break;
        if (play::game() != 0)
            break;
    }
}

watch_outcome play_inside_run(const std::string &path, const watch_plan &plan)
{
    watch_outcome outcome;
    std::vector<unsigned char> data;
    replay_contents contents;
    if (!load_replay(path, data, contents, outcome.error))
        return outcome;
    outcome.frames = contents.end.frames;

    const run_state_ptr run = set_aside_run();
    pb = {};
    pb.data = std::move(data);
    pb.contents = contents;
    pb.inside_run = true;
    pb.viewer = plan.viewer;
    pb.first_shown = plan.viewer ? std::max<uint32_t>(plan.first_shown, 1) : UINT32_MAX;
    pb.last = plan.last;
    begin_playback_of(path);
    std::srand(pb.contents.header.seed);
    follow_games(nullptr);
    if (!start_playback(path)) {
        pb.ended = true;
        pb.outcome.error = printable(path) + ": the state it was recorded from cannot be set up";
    } else {
        run_loops();
        if (!pb.ended)
            check_last_frame();
        close_followed_games();
    }
    outcome.result = pb.ended && pb.outcome.error.empty() ? pb.outcome.result
                                                          : watch_result::unplayable;
    outcome.frame = pb.outcome.frame;
    outcome.games = followed.games;
    if (!pb.outcome.error.empty())
        outcome.error = pb.outcome.error;
    pb = {};
    forget_viewer();
    put_back_run(*run);
    return outcome;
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
    if (rec.quiet)
        abandon_quiet_recording();
    else
        abandon_replacement(rec.file);
    rec.on = false;
    rec.quiet = false;
    rec.ended = false;
    rec.lost = false;
    rec.loss_said = false;
    rec.buffered = 0;
    rec.flushed = 0;
    rec.error = 0;
    rec.frame = 0;
    rec.header = {};
    copies_waiting = 0;
    pb = {};
    forget_viewer();
    replay_options = {};
    play::unpaced = 0;
    render::frames_unseen = 0;
}

void request_replay_copy(const std::string &path, void (*replay_copy_written)(bool))
{
    if (!rec.on || copies_waiting == max_copy_requests) {
        if (replay_copy_written != nullptr)
            replay_copy_written(false);
        return;
    }
    copies[copies_waiting++] = {path, replay_copy_written};
}

}  // namespace shardfield
