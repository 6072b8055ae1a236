// shardfield-server: the shared board. Reads its options, opens the store, starts the
// checker's workers and serves until SIGINT or SIGTERM, then stops cleanly: no new
// connection, the runs being checked finished and stored or refused, the store closed.
// Also the checker itself (--verify FILE --json, as the game's), and --remove ID.
#include "replay/replay.h"
#include "replay/verify.h"
#include "server/api.h"
#include "server/checker.h"
#include "server/store.h"
#include "shardfield/setup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char usage_text[] =
    "Usage: %s [--database FILE | --database postgresql://...] [--listen HOST:PORT]\n"
    "          [--page DIR] [--board DIR] [--workers N] [--queue N] [--runs-per-minute N]\n"
    "          [--body-seconds N] [--trust-forwarded]\n"
    "       %s --remove ID [--database ...]\n"
    "       %s --verify FILE [--json]\n"
    "\n"
    "Serves the shared board of Shardfield on http://HOST:PORT/ (127.0.0.1:8000): the\n"
    "game's page, the board at /board/ and the API at /api/. Every run sent is checked\n"
    "by playing its replay back with the game's own code. The database is a SQLite file\n"
    "(scores.db) or a PostgreSQL address; --remove takes a run off the board.\n";

[[noreturn]] void usage(const char *program, int status)
{
    std::fprintf(status == 0 ? stdout : stderr, usage_text, program, program, program);
    std::exit(status);
}

bool to_number(const char *text, long low, long high, long &out)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "shardfield-server: %s\n", message.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string database = "scores.db";
    server::api_settings api;
    api.page_dir = SHARDFIELD_SERVER_PAGE_DIR;
    api.board_dir = SHARDFIELD_SERVER_BOARD_DIR;
    server::checker_settings checker;
    const unsigned cores = std::thread::hardware_concurrency();
    checker.workers = cores > 0 ? int(cores) : 1;
    long remove_id = 0;
    bool queue_given = false, threads_given = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> const char * {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        long n = 0;
        if (arg == "--verify") {
            // The checker, as the game's --verify: the server's workers start this.
            shardfield::replay_options.play_path = value();
            shardfield::replay_options.verify = true;
            const bool json = i + 1 < argc && std::strcmp(argv[i + 1], "--json") == 0;
            if (i + 1 + (json ? 1 : 0) != argc)
                usage(argv[0], 1);
            shardfield::verify_command(shardfield::background_path(), json);
        } else if (arg == "--database") {
            database = value();
        } else if (arg == "--listen") {
            const std::string where = value();
            const std::size_t colon = where.rfind(':');
            if (colon == std::string::npos || !to_number(where.c_str() + colon + 1, 0, 65535, n))
                fail("--listen takes HOST:PORT, not \"" + where + "\"");
            api.host = where.substr(0, colon);
            api.port = int(n);
        } else if (arg == "--page") {
            api.page_dir = value();
        } else if (arg == "--board") {
            api.board_dir = value();
        } else if (arg == "--workers" && to_number(value(), 1, 1024, n)) {
            checker.workers = int(n);
        } else if (arg == "--queue" && to_number(value(), 1, 100000, n)) {
            checker.queue_runs = std::size_t(n);
            queue_given = true;
        } else if (arg == "--http-threads" && to_number(value(), 4, 100000, n)) {
            api.http_threads = int(n);
            threads_given = true;
        } else if (arg == "--runs-per-minute" && to_number(value(), 1, 1000000, n)) {
            api.runs_per_minute = int(n);
        } else if (arg == "--body-seconds" && to_number(value(), 1, 3600, n)) {
            api.body_seconds = int(n);
        } else if (arg == "--trust-forwarded") {
            api.trust_forwarded = true;
        } else if (arg == "--remove" && to_number(value(), 1, __LONG_MAX__, n)) {
            remove_id = n;
        } else if (arg == "--help" || arg == "-h") {
            usage(argv[0], 0);
        } else {
            usage(argv[0], 1);
        }
    }
    if (!queue_given)
        checker.queue_runs = std::size_t(8 * checker.workers);
    // Every waiting run holds a connection: enough of them for the queue, the runs being
    // checked, and the pages and boards asked for meanwhile.
    if (!threads_given)
        api.http_threads = int(checker.queue_runs) + checker.workers + 32;

    std::string error;
    if (!server::open_store(database, error))
        fail("cannot open the database " + database + ": " + error);
    if (remove_id != 0) {
        const bool removed = server::remove_run(remove_id, error);
        server::close_store();
        if (!removed)
            fail(error.empty() ? "there is no run " + std::to_string(remove_id) : error);
        std::printf("run %ld removed\n", remove_id);
        return 0;
    }

    // The checker's children are this program.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        fail("cannot find this program's own file");
    checker.program.assign(self, std::size_t(length));

    // SIGINT and SIGTERM are taken by one thread, which stops the server; every other
    // thread has them blocked. A peer gone mid-answer is an error, not a signal.
    signal(SIGPIPE, SIG_IGN);
    // A file-size limit reached is a write that fails (and the run is refused), as a full
    // disk is, not the end of the server.
    signal(SIGXFSZ, SIG_IGN);
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    if (!server::start_checker(checker, error))
        fail(error);
    if (!server::open_api(api, error)) {
        server::stop_checker();
        fail(error);
    }
    std::atomic<bool> served{false};
    std::thread stopper([stop_signals, &served] {
        int got = 0;
        sigwait(&stop_signals, &got);
        // A stop asked for before the server has begun to serve would be missed: asked
        // again until serving has ended.
        while (!served) {
            server::stop_api();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::printf("shardfield-server: the board is on http://%s:%d/ (database %s, %d workers)\n",
                api.host.c_str(), server::api_port(),
                database.rfind("postgres", 0) == 0 ? "PostgreSQL" : database.c_str(),
                checker.workers);
    std::fflush(stdout);
    const bool ok = server::serve_api();
    served = true;
    if (!ok)
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    server::stop_checker();
    server::close_store();
    std::printf("shardfield-server: stopped\n");
    return ok ? 0 : 1;
}
