/*
 * Starts a program with posix_spawn, gathers its two output streams through pipes under a time
 * limit, and turns its end into one status number. The longer overload of run_program only fills a
 * ProgramSetup for the other, which builds the child's arguments and environment, polls the pipes
 * until both close, then reaps the child. The remaining helpers handle temporary folders and file
 * names, and a thread that blocks on a FIFO until a reader opens it.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

extern char **environ;

namespace {

// Inherited entries named in env or unset are dropped first and env is appended afterwards, so a
// name in both lists ends up set: unset HOME with env HOME=/tmp/x gives HOME=/tmp/x.
std::vector<std::string> merged_environment(
    const std::vector<std::pair<std::string, std::string>> &env,
    const std::vector<std::string> &unset)
{
    std::vector<std::string> result;
    for (char **e = environ; *e != nullptr; e++) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const auto &[key, value] : env)
            overridden = overridden || key == name;
        for (const std::string &key : unset)
            overridden = overridden || key == name;
        if (!overridden)
            result.push_back(entry);
    }
    for (const auto &[key, value] : env)
        result.push_back(key + "=" + value);
    return result;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged. The closing null marks the end of the list for posix_spawn.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (auto &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

ProgramRun run_program(const std::string &exe, const std::string &program_name,
                       const std::vector<std::string> &args,
                       const std::vector<std::pair<std::string, std::string>> &env,
                       int timeout_s, int terminate_after_ms)
{
    ProgramSetup setup;
    setup.env = env;
    setup.timeout_s = timeout_s;
    setup.signal_after_ms = terminate_after_ms;
    return run_program(exe, program_name, args, setup);
}

ProgramRun run_program(const std::string &exe, const std::string &program_name,
                       const std::vector<std::string> &args, const ProgramSetup &setup)
{
    ProgramRun run;
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends out of the new program, apart from the copies that dup2
    // makes on 1 and 2. On failure the untouched run reports status -1.
    if (pipe2(out_pipe, O_CLOEXEC) != 0)
        return run;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return run;
    }

    std::vector<std::string> argv_strings{program_name};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = merged_environment(setup.env, setup.unset);
    std::vector<char *> argv = pointers(argv_strings);
    std::vector<char *> envp = pointers(env_strings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // With a file as standard output the pipe gets no writer in the child, so the loop below sees
    // its end at once and run.out stays empty.
    if (setup.stdout_path.empty())
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, setup.stdout_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends: while it held them, read would never report the end
    // of a stream and every run would last until the timeout.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return run;
    }

    // Read both streams as they come, so that neither pipe can fill up and stall the child.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&run.out, &run.err};
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::seconds(setup.timeout_s);
    const auto terminate_at = started + std::chrono::milliseconds(setup.signal_after_ms);
    bool terminate_pending = setup.signal_after_ms > 0;
    int open_streams = 2;
    bool timed_out = false;
    while (open_streams > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (terminate_pending && now >= terminate_at) {
            kill(pid, setup.signal);
            terminate_pending = false;
        }
        // Wait for the nearer event first. With signal_after_ms 500 and timeout_s 30, poll sleeps
        // up to 500 ms, the signal goes out, and later waits count towards the 30 s since the
        // start.
        const auto until = terminate_pending ? terminate_at : deadline;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        if (!terminate_pending && left <= 0) {
            timed_out = true;
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(left > 0 ? left : 0));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;  // a deadline has come: the top of the loop deals with it
        if (ready < 0)
            break;
        for (int i = 0; i < 2; i++) {
            // A closed stream has fd -1, which poll skips. Any event leads to a read, a hang-up as
            // well, since that is how the end of the stream shows.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_streams--;
            }
        }
    }
    for (auto &fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    // The kill comes before waitpid, which would otherwise block for as long as the child kept
    // running.
    if (timed_out)
        kill(pid, SIGKILL);

    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit keeps its own code; death by SIGTERM (15) gives 143 and by SIGKILL (9) gives
    // 137.
    if (WIFEXITED(wait_status))
        run.status = WEXITSTATUS(wait_status);
    else if (WIFSIGNALED(wait_status))
        run.status = 128 + WTERMSIG(wait_status);
    return run;
}

std::string make_temp_home()
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array. Failure
    // gives an empty string.
    char name[] = "/tmp/shardfield-startup-home-XXXXXX";
    const char *made = mkdtemp(name);
    return made != nullptr ? std::string(made) : std::string();
}

std::vector<std::string> folder_entries(const std::string &path)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

void remove_tree(const std::string &path)
{
    // Passing an error code keeps filesystem errors from being thrown; they are dropped.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool names_temporary_file(const std::string &text, const std::string &state_path,
                          const std::string &rest)
{
    const std::string prefix = state_path + ".tmp-";
    const std::size_t unique = 6;
    // The length is checked first, so the later offsets lie within text. For state_path "s" and
    // rest ".x", "s.tmp-aB3x9Z.x" passes.
    if (text.size() != prefix.size() + unique + rest.size() || text.rfind(prefix, 0) != 0 ||
        text.compare(prefix.size() + unique, std::string::npos, rest) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + unique; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// The open blocks until a reader comes. If released_ is still false by then, the reader was
// someone other than release(). writer_ is declared last, so the members the thread uses exist
// before it starts.
waiting_fifo_writer::waiting_fifo_writer(const std::string &path)
    : path_(path), writer_([this] {
          const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
          reader_seen_ = !released_;
          if (fd >= 0)
              close(fd);
      })
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the writer at the FIFO
}

// Joins the thread if nobody called release(); destroying a joinable std::thread ends the process.
waiting_fifo_writer::~waiting_fifo_writer()
{
    release();
}

bool waiting_fifo_writer::release()
{
    // Already joined: a repeated call just returns the stored answer.
    if (!writer_.joinable())
        return reader_seen_;
    released_ = true;
    // released_ is set before this open wakes the writer. O_NONBLOCK lets it return even when the
    // writer has already gone, and the descriptor stays open until the join so that a waiting
    // writer can get through.
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (fd >= 0)
        close(fd);
    return reader_seen_;
}
