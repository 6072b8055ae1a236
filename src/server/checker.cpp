// server/checker: the workers and their queue (see checker.h). The game keeps its state
// in plain globals, one game a process, so each run is checked by a child process of its
// own: the replay handed over in a memory file, the verdict read back as the JSON of
// --verify, the child held to a time and a memory limit sized by the replay.
#include "server/checker.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

extern char **environ;

namespace server {

namespace {

struct job_type {
    const std::vector<unsigned char> *replay = nullptr;
    shardfield::verdict *verdict = nullptr;
    std::string error;
    check_status status = check_status::failed;
    bool done = false;
};

struct pool_type {
    checker_settings settings;
    std::mutex lock;
    std::condition_variable work;   // a job waits, or the pool is stopping
    std::condition_variable finished;  // some job is done
    std::deque<job_type *> queue;
    std::size_t queued_bytes = 0;
    std::size_t busy = 0;           // jobs being checked
    bool stopping = false;
    std::vector<std::thread> workers;
};
pool_type pool;

// A checker's time: ten seconds, and one more for every 40 000 bytes (20 000 frames at
// the least, a tenth of what a core checks in a second).
int seconds_for(std::size_t bytes)
{
    return 10 + int(bytes / 40000);
}

bool write_all(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool parse_verdict(const std::string &text, shardfield::verdict &v)
{
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("verified"))
        return false;
    try {
        v.verified = json.at("verified").get<bool>();
        if (!v.verified) {
            v.damaged = json.value("damaged", false);
            v.differs_at = json.value("differs_at", uint32_t(0));
            v.error = json.value("error", std::string());
            return true;
        }
        v.seed = json.at("seed").get<uint32_t>();
        v.frames = json.at("frames").get<uint32_t>();
        v.recorded_by = json.at("recorded_by").get<std::string>();
        for (const nlohmann::json &g : json.at("games")) {
            shardfield::run_game game;
            game.score = g.at("score").get<int32_t>();
            game.level = g.at("level").get<int32_t>();
            game.first_frame = g.at("first_frame").get<uint32_t>();
            game.last_frame = g.at("last_frame").get<uint32_t>();
            const std::string ending = g.at("ending").get<std::string>();
            game.ending = ending == "over"        ? shardfield::game_ending::over
                          : ending == "abandoned" ? shardfield::game_ending::abandoned
                                                  : shardfield::game_ending::unfinished;
            game.continued = g.at("continued").get<bool>();
            v.games.push_back(game);
        }
    } catch (const nlohmann::json::exception &) {
        return false;
    }
    return true;
}

// One run, checked by a child process.
void check_in_child(job_type &job)
{
    const std::vector<unsigned char> &replay = *job.replay;
    const int memory = memfd_create("shardfield-replay", MFD_CLOEXEC);
    int out[2] = {-1, -1};
    if (memory < 0 || !write_all(memory, replay.data(), replay.size()) || pipe2(out, O_CLOEXEC) != 0) {
        job.error = std::string("the checker could not be given the run: ") + std::strerror(errno);
        if (memory >= 0)
            close(memory);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, memory, 3);
    // The child starts with the signals as a fresh program has them (the server blocks
    // some in its threads).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = pool.settings.program;
    char verify[] = "--verify", path[] = "/proc/self/fd/3", json[] = "--json";
    char *argv[] = {program.data(), verify, path, json, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    close(memory);
    if (spawned != 0) {
        close(out[0]);
        job.error = std::string("the checker could not be started: ") + std::strerror(spawned);
        return;
    }
    // Held to its time (on the processor, and on the clock below) and to its memory: the
    // game needs some 20 MB besides the replay.
    const int seconds = seconds_for(replay.size());
    const rlimit cpu{rlim_t(seconds), rlim_t(seconds)};
    const rlim_t bytes = rlim_t(512u << 20) + rlim_t(replay.size()) * 4;
    const rlimit space{bytes, bytes};
    prlimit(child, RLIMIT_CPU, &cpu, nullptr);
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer's shadow takes terabytes of address space
    prlimit(child, RLIMIT_AS, &space, nullptr);
#else
    (void)space;
#endif

    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool late = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            late = true;
            break;
        }
        pollfd watch{out[0], POLLIN, 0};
        const int ready = poll(&watch, 1, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (text.size() < (1u << 20))  // a verdict is far shorter than this
            text.append(buffer, std::size_t(n));
    }
    close(out[0]);
    if (late)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (late || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        job.error = "the run took longer to check than its length allows";
        return;
    }
    if (WIFSIGNALED(status)) {
        job.error = std::string("the checker ended with ") + strsignal(WTERMSIG(status));
        return;
    }
    *job.verdict = {};
    if (!parse_verdict(text, *job.verdict)) {
        job.error = "the checker gave no verdict";
        return;
    }
    job.status = check_status::checked;
}

void worker()
{
    std::unique_lock<std::mutex> hold(pool.lock);
    for (;;) {
        pool.work.wait(hold, [] { return pool.stopping || !pool.queue.empty(); });
        if (pool.queue.empty())
            return;  // stopping, and nothing left that was taken in
        job_type *job = pool.queue.front();
        pool.queue.pop_front();
        pool.queued_bytes -= job->replay->size();
        ++pool.busy;
        hold.unlock();
        check_in_child(*job);
        hold.lock();
        --pool.busy;
        job->done = true;
        pool.finished.notify_all();
    }
}

}  // namespace

bool start_checker(const checker_settings &settings, std::string &error)
{
    pool.settings = settings;
    pool.stopping = false;
    try {
        for (int i = 0; i < settings.workers; ++i)
            pool.workers.emplace_back(worker);
    } catch (const std::system_error &e) {
        error = std::string("the checker's workers could not be started: ") + e.what();
        stop_checker();
        return false;
    }
    return true;
}

void stop_checker()
{
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        pool.stopping = true;
        // Those still waiting are told the server is stopping; those being checked finish.
        for (job_type *job : pool.queue) {
            job->status = check_status::stopping;
            job->done = true;
            pool.queued_bytes -= job->replay->size();
        }
        pool.queue.clear();
    }
    pool.work.notify_all();
    pool.finished.notify_all();
    for (std::thread &t : pool.workers)
        t.join();
    pool.workers.clear();
}

check_status check_run(const std::vector<unsigned char> &replay, shardfield::verdict &verdict,
                       std::string &error)
{
    job_type job;
    job.replay = &replay;
    job.verdict = &verdict;
    std::unique_lock<std::mutex> hold(pool.lock);
    if (pool.stopping)
        return check_status::stopping;
    if (pool.queue.size() >= pool.settings.queue_runs ||
        pool.queued_bytes + replay.size() > pool.settings.queue_bytes)
        return check_status::busy;
    pool.queue.push_back(&job);
    pool.queued_bytes += replay.size();
    pool.work.notify_one();
    pool.finished.wait(hold, [&] { return job.done; });
    error = job.error;
    return job.status;
}

std::size_t runs_in_checker()
{
    const std::lock_guard<std::mutex> hold(pool.lock);
    return pool.queue.size() + pool.busy;
}

int checker_workers()
{
    return pool.settings.workers;
}

}  // namespace server
