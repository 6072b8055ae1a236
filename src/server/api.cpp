// server/api: the routes (see api.h and docs/server.md). A run sent is read to its end
// within its time and the replay's own size limit, counted against its address, checked
// by the pool (server/checker), and its finished games stored in one transaction
// (server/store); the answer names each game's place, or why the run was refused.
#include "server/api.h"

#include "replay/replay_file.h"
#include "server/checker.h"
#include "server/run_facts.h"
#include "server/store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace server {

namespace {

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

// Both are set up by open_api before serve_api runs, and the handlers' threads then read the
// settings without a lock: nothing may change them while the server runs.
api_settings settings;
std::unique_ptr<httplib::Server> http;

// The pages' policy: their own scripts, styles and pictures only ('wasm-unsafe-eval' for
// the game's WebAssembly, blob: for its pictures), fetches to this site only, no frames.
constexpr const char *content_policy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' blob:; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// The runs each address sent in the last minute.
std::mutex rate_lock;
// Guarded by rate_lock. New times go in at the back of an address' queue and old ones are dropped
// from its front.
std::map<std::string, std::deque<clock_type::time_point>> recent_runs;

// The way out for the JSON answers, good or bad. no-store keeps caches from handing out an old
// board or an old refusal.
void answer(httplib::Response &res, int status, const json &body)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // Any text from a player is escaped by the JSON writer; bytes that are no UTF-8 are
    // replaced rather than passed on.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// extra is the function's own copy. "error" and "reason" are written last and so win over keys of
// the same name in it; a run that differs, for instance, is answered with "frame" beside the two.
void refuse(httplib::Response &res, int status, const std::string &error, const std::string &reason,
            json extra = json::object())
{
    extra["error"] = error;
    extra["reason"] = reason;
    answer(res, status, extra);
}

// The address the rate limit counts against. trust_forwarded belongs only behind a proxy that adds
// to X-Forwarded-For; without one the sender would choose the address himself.
std::string client_address(const httplib::Request &req)
{
    if (settings.trust_forwarded && req.has_header("X-Forwarded-For")) {
        // The last address is the one the proxy itself saw.
        const std::string hops = req.get_header_value("X-Forwarded-For");
        // Of "a, b" this leaves " b", then "b" without its space. When nothing stands after the
        // last comma, the connection's own address is used.
        const std::size_t comma = hops.rfind(',');
        std::string last = comma == std::string::npos ? hops : hops.substr(comma + 1);
        while (!last.empty() && last.front() == ' ')
            last.erase(0, 1);
        if (!last.empty())
            return last;
    }
    return req.remote_addr;
}

// Counts a run from address; the seconds until another may come when there have been
// too many in the last minute, else 0.
int seconds_until_allowed(const std::string &address)
{
    // The steady clock does not jump when the system's time is set, so a minute stays a minute.
    const auto now = clock_type::now();
    const std::lock_guard<std::mutex> hold(rate_lock);
    // Now and then the addresses with nothing in the last minute are forgotten.
    if (recent_runs.size() > 10000)
        for (auto it = recent_runs.begin(); it != recent_runs.end();)
            it = it->second.empty() || now - it->second.back() > std::chrono::minutes(1)
                     ? recent_runs.erase(it)
                     : std::next(it);
    // Makes an empty queue for an address not seen before, which is why the map needs the sweep
    // above. The sweep has to come first: it erases empty queues and would take this one away
    // while it is in use.
    std::deque<clock_type::time_point> &times = recent_runs[address];
    while (!times.empty() && now - times.front() >= std::chrono::minutes(1))
        times.pop_front();
    if (int(times.size()) >= settings.runs_per_minute) {
        // The oldest run counted decides when there is room again. If it came 20.6 seconds ago,
        // 39.4 remain; the cast cuts that to 39 and the 1 added makes 40, so the client is never
        // told to come back too early.
        const auto wait = std::chrono::minutes(1) - (now - times.front());
        return std::max(1, int(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + 1);
    }
    // Only a run let through is counted, so asking again too soon does not lengthen the wait. One
    // refused later, for its name or its contents, still counts.
    times.push_back(now);
    return 0;
}

bool is_day(const std::string &text)
{
    struct tm t {};
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Checked by hand because strptime is more lenient than the format wanted here: it takes
    // numbers with fewer digits and spaces before them.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const char *end = strptime(text.c_str(), "%Y-%m-%d", &t);
    // strptime lets February 30 pass; timegm turns it into a day in March, and the text made from
    // that no longer equals the one given. Only days that exist survive the round trip.
    return end != nullptr && *end == '\0' && utc_day(timegm(&t)) == text;
}

// For what went wrong on the server's side: the text given goes to the client as the reason.
void failed(httplib::Response &res, const std::string &what)
{
    refuse(res, 500, "failed", what);
}

// GET /api/daily
void daily(const httplib::Request &, httplib::Response &res)
{
    // Read once, so that date and ends cannot fall on two sides of midnight. A day of Unix time
    // always has 86400 seconds, so adding them lands in the next UTC day, whose start is when this
    // seed ends.
    const long long now = time(nullptr);
    const std::string today = utc_day(now);
    uint32_t seed = 0;
    std::string error;
    if (!daily_seed(today, seed, error))
        return failed(res, "the day's seed could not be had: " + error);
    answer(res, 200,
           {{"server", "shardfield"},
            {"date", today},
            {"seed", seed},
            {"ends", utc_day(now + 86400) + "T00:00:00Z"}});
}

// GET /api/board?period=all|day&date=YYYY-MM-DD&limit=N
void board(const httplib::Request &req, httplib::Response &res)
{
    const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
    if (period != "all" && period != "day")
        return refuse(res, 400, "bad request", "period is all or day");
    // Stays empty for the board of all time; a date sent along with period=all is then not even
    // looked at.
    std::optional<std::string> day;
    if (period == "day") {
        day = req.has_param("date") ? req.get_param_value("date") : utc_day(time(nullptr));
        if (!is_day(*day))
            return refuse(res, 400, "bad request", "date is a day as YYYY-MM-DD");
    }
    int limit = 10;
    if (req.has_param("limit")) {
        const std::string text = req.get_param_value("limit");
        // The length and the digits are checked before std::stoi, which would throw on "abc" or on
        // a number too big for an int. "0" and "999" get as far as the range check and are refused
        // there.
        if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(text) < 1 || std::stoi(text) > 100)
            return refuse(res, 400, "bad request", "limit is a number from 1 to 100");
        limit = std::stoi(text);
    }
    std::vector<board_entry> entries;
    std::string error;
    if (!read_board(day, limit, entries, error))
        return failed(res, "the board could not be read: " + error);
    json list = json::array();
    for (const board_entry &e : entries)
        list.push_back({{"place", e.place},
                        {"name", e.name},
                        {"score", e.score},
                        {"level", e.level},
                        {"date", e.arrived.substr(0, 10)},
                        {"arrived", e.arrived},
                        {"daily", e.daily_date ? json(*e.daily_date) : json(nullptr)},
                        {"game", e.number},
                        {"run", e.run_id},
                        {"replay", "/runs/" + std::to_string(e.run_id) + ".sfr"}});
    answer(res, 200, {{"period", period}, {"date", day ? json(*day) : json(nullptr)}, {"entries", list}});
}

// GET /runs/ID.sfr
void replay_file(const httplib::Request &req, httplib::Response &res)
{
    // The route's pattern lets only digits through, so std::stoll cannot meet anything else.
    // Eighteen digits always fit in 64 bits, while nineteen may not, and std::stoll would throw.
    const std::string id = req.matches[1];
    if (id.size() > 18) {
        res.status = 404;
        return;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    // False with an empty error means there is no such run, a 404; with a text in it the reading
    // itself failed, a 500.
    if (!read_replay(std::stoll(id), bytes, error)) {
        if (!error.empty())
            return failed(res, "the replay could not be read: " + error);
        res.status = 404;
        res.set_content("no such run\n", "text/plain");
        return;
    }
    // A run never changes once stored.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
}

// The body of a run: read to its end, as long as it is no larger than a replay may be and
// comes within its time. 0 when read, else the status to refuse it with.
int read_body(const httplib::ContentReader &reader, std::vector<unsigned char> &body)
{
    // The deadline is for the whole body. The read timeout set in open_api covers only a single
    // wait, so a sender who trickles bytes would never meet it.
    const auto deadline = clock_type::now() + std::chrono::seconds(settings.body_seconds);
    int refusal = 0;
    const bool read = reader([&](const char *data, std::size_t size) {
        // Looked at before the bytes are added, so that body never grows past the limit, whatever
        // length the request claimed. Returning false ends the reading, and so the first refusal
        // is the one that stands.
        if (body.size() + size > shardfield::max_replay_size)
            refusal = 413;
        else if (clock_type::now() > deadline)
            refusal = 408;
        else
            body.insert(body.end(), data, data + size);
        return refusal == 0;
    });
    // Reading ended without a refusal from the lines above: past the deadline it counts as too
    // slow, before it as a body that broke off.
    if (refusal == 0 && !read)
        refusal = clock_type::now() > deadline ? 408 : 400;  // the connection went, or timed out
    return refusal;
}

// A game already on the board gets "accepted": false and a reason, but no place. The daily place
// is added only when the run counts for the day.
json game_answer(const game_entry &g, bool daily)
{
    json answer_game = {{"game", g.number}, {"score", g.score}, {"level", g.level},
                        {"accepted", !g.already}};
    if (g.already) {
        answer_game["reason"] = "already on the board";
    } else {
        answer_game["place"] = g.place;
        if (daily)
            answer_game["daily_place"] = g.daily_place;
    }
    return answer_game;
}

// POST /api/runs?name=NAME
void send_run(const httplib::Request &req, httplib::Response &res,
              const httplib::ContentReader &reader)
{
    // The cheap refusals come first: the rate before the body is read, then the size, the name and
    // a known replay, and only then the check, which plays the run.
    const int wait = seconds_until_allowed(client_address(req));
    if (wait > 0) {
        res.set_header("Retry-After", std::to_string(wait));
        res.set_header("Connection", "close");  // its body is not read
        return refuse(res, 429, "too many runs",
                      "more than " + std::to_string(settings.runs_per_minute) +
                          " runs a minute from one address");
    }
    std::vector<unsigned char> replay;
    // A body said to be larger than a replay may be is refused unread.
    const std::string length = req.get_header_value("Content-Length");
    // Ten digits or more are too large without being converted, so std::stoull cannot overflow. A
    // length that is missing or is no plain number decides nothing here; read_body counts the
    // bytes as they come.
    const bool too_large = !length.empty() &&
                           length.find_first_not_of("0123456789") == std::string::npos &&
                           (length.size() > 9 || std::stoull(length) > shardfield::max_replay_size);
    // Part of the body may still be on its way. On a connection kept open it would be taken for
    // the start of the next request, so the connection is closed.
    if (const int refusal = too_large ? 413 : read_body(reader, replay); refusal != 0) {
        res.set_header("Connection", "close");
        if (refusal == 413)
            return refuse(res, 413, "too large", "a replay holds at most 16 MiB");
        if (refusal == 408)
            return refuse(res, 408, "too slow", "the run did not arrive in time");
        return refuse(res, 400, "bad request", "the run did not arrive whole");
    }
    const std::string name = req.has_param("name") ? req.get_param_value("name") : "";
    if (!drawable_name(name))
        return refuse(res, 400, "bad name",
                      "a name is 1 to 12 of the letters A to Z and the digits 0 to 9 the game "
                      "draws, with single spaces between them");
    // Taken over the exact bytes, so it recognises the same file sent again under whatever name.
    // Asking now spares the checker the work; store_run may still find a duplicate later.
    const std::string sha = sha256_hex(replay.data(), replay.size());
    bool found = false;
    std::string error;
    if (!has_replay(sha, error, found))
        return failed(res, "the board could not be read: " + error);
    if (found)
        return refuse(res, 409, "already on the board", "this run is on the board already");

    shardfield::verdict verdict;
    // The handler's thread waits here for the verdict. Every status but checked leaves the
    // function.
    switch (check_run(replay, verdict, error)) {
    case check_status::checked: break;
    case check_status::busy:
        // A guess that grows with the queue: with 12 runs in the checker and 4 workers it is 2 +
        // 12 / 4 = 5 seconds. The max keeps the divisor from being 0.
        res.set_header("Retry-After",
                       std::to_string(2 + int(runs_in_checker()) / std::max(1, checker_workers())));
        return refuse(res, 503, "busy", "too many runs are waiting to be checked; try again soon");
    case check_status::stopping:
        res.set_header("Retry-After", "10");
        return refuse(res, 503, "stopping", "the server is stopping");
    case check_status::failed: return failed(res, "the run could not be checked: " + error);
    }
    if (!verdict.verified) {
        // A differs_at of 0 means no frame can be named, so the run is refused as damaged instead.
        if (verdict.differs_at != 0)
            return refuse(res, 422, "differs", verdict.error, {{"frame", verdict.differs_at}});
        return refuse(res, 422, "damaged", verdict.error);
    }

    // The seed, the frames and the recorder are taken from the verdict, not from anything the
    // sender says beside the replay.
    run_entry run;
    run.sha256 = sha;
    run.name = name;
    run.arrived = utc_moment(time(nullptr));
    run.seed = verdict.seed;
    run.frames = verdict.frames;
    run.recorded_by = verdict.recorded_by;
    // Two lists in step: numbers[i] is the place of finished[i] among all games of the run,
    // counted from 1. If the second of three games was left unfinished, numbers holds 1 and 3. A
    // game that was continued does not count either.
    std::vector<shardfield::run_game> finished;
    std::vector<int> numbers;
    for (std::size_t i = 0; i < verdict.games.size(); ++i) {
        const shardfield::run_game &g = verdict.games[i];
        if (g.ending == shardfield::game_ending::over && !g.continued) {
            finished.push_back(g);
            numbers.push_back(int(i) + 1);
        }
    }
    if (finished.empty())
        return refuse(res, 422, "no game",
                      "the run holds no game played from its start to its game over");
    // One key for each finished game, in the same order, as the loop below relies on. This needs
    // the replay's bytes, so it has to come before they are moved into run.
    std::vector<std::string> keys;
    if (!game_keys(replay, finished, keys))
        return failed(res, "the run's games could not be told apart");
    for (std::size_t i = 0; i < finished.size(); ++i)
        run.games.push_back({numbers[i], finished[i].score, finished[i].level,
                             finished[i].first_frame, finished[i].last_frame, keys[i]});
    // Cut from the arrival already noted rather than from a new look at the clock, so that the
    // run's day and its arrival agree even around midnight.
    const std::string today = run.arrived.substr(0, 10);
    uint32_t seed_today = 0;
    if (!daily_seed(today, seed_today, error))
        return failed(res, "the day's seed could not be had: " + error);
    // The day is that of the arrival: a run of yesterday's seed that comes in after midnight UTC
    // is stored as an ordinary one.
    if (verdict.seed == seed_today)
        run.daily_date = today;
    // Moved, not copied, as it may be megabytes; nothing below may use replay any more.
    run.replay = std::move(replay);

    int64_t id = 0;
    // The places and the already marks that game_answer reads from run.games are not set above:
    // they come from the storing. That is why the answer is put together only afterwards.
    switch (store_run(run, id, error)) {
    case store_result::stored: break;
    case store_result::duplicate:
        return refuse(res, 409, "already on the board", "every game of this run is on the board already");
    case store_result::failed: return failed(res, "the run could not be stored: " + error);
    }
    json games = json::array();
    for (const game_entry &g : run.games)
        games.push_back(game_answer(g, run.daily_date.has_value()));
    // 201 also when some of the games were on the board before: each game's "accepted" tells which
    // went in.
    answer(res, 201,
           {{"run", id},
            {"replay", "/runs/" + std::to_string(id) + ".sfr"},
            {"daily", run.daily_date ? json(*run.daily_date) : json(nullptr)},
            {"games", games}});
}

}  // namespace

std::string utc_day(long long unix_seconds)
{
    return utc_moment(unix_seconds).substr(0, 10);
}

// To be called once before serve_api. When it returns false, error says why and the server must
// not be started. The handlers, mounts and socket options are all set before the port is bound.
bool open_api(const api_settings &wanted, std::string &error)
{
    settings = wanted;
    http = std::make_unique<httplib::Server>();
    const int threads = settings.http_threads;
    // httplib owns the pool it gets from here and deletes it. threads is captured by value, as
    // this function has returned by the time the pool is made.
    http->new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    http->set_payload_max_length(shardfield::max_replay_size);
    http->set_read_timeout(10, 0);
    http->set_write_timeout(10, 0);
    http->set_keep_alive_timeout(5);
    // Runs for pages, files and API answers alike, so that no handler has to remember these
    // headers.
    http->set_post_routing_handler([](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Security-Policy", content_policy);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "same-origin");
    });
    http->set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    http->set_file_extension_and_mimetype_mapping("sfr", "application/octet-stream");
    http->set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
    // What a handler throws ends here as a 500 in the usual JSON form; the exception's own text is
    // not passed on.
    http->set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        failed(res, "the server met an error it did not expect");
    });

    // The game's page, served from here, is told that a score server serves it: a mark in
    // its head, which a copy served anywhere else has not (web/score.js).
    http->set_file_request_handler([](const httplib::Request &, httplib::Response &res) {
        const std::string mark = "<meta name=\"shardfield-build\"";
        const std::size_t at = res.body.find(mark);
        // rfind from position 0 asks whether the type begins with text/html, so one with a charset
        // after it counts too. A page without the mark goes out unchanged.
        if (res.get_header_value("Content-Type").rfind("text/html", 0) == 0 && at != std::string::npos)
            res.body.insert(at, "<meta name=\"shardfield-score-server\" content=\"api/\">\n");
    });
    http->Get("/api/daily", daily);
    http->Get("/api/board", board);
    http->Post("/api/runs", send_run);
    // replay_file relies on this pattern: the group holds the id and nothing but digits.
    http->Get(R"(/runs/([0-9]+)\.sfr)", replay_file);
    // Without the slash at the end, relative links in the board's page would be looked up beside
    // /board instead of inside it.
    http->Get("/board", [](const httplib::Request &, httplib::Response &res) {
        res.set_redirect("/board/");
    });
    // An empty folder setting means the page is not served, which is no error. Mounts are tried in
    // the order they were added, so /board has to come before /, or a board folder inside page_dir
    // would win.
    if (!settings.board_dir.empty() && !http->set_mount_point("/board", settings.board_dir)) {
        error = "no board page in " + settings.board_dir;
        return false;
    }
    if (!settings.page_dir.empty() && !http->set_mount_point("/", settings.page_dir)) {
        error = "no game page in " + settings.page_dir + " (scripts/web builds it)";
        return false;
    }
    // The listening socket, seen as it is made.
    static int listening = -1;
    // A callback set here replaces httplib's default one, so the default options are applied by
    // hand. It runs while the port is being bound and so has to be set before that.
    http->set_socket_options([](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    // Port 0: any free one (the tests').
    const bool bound = settings.port == 0
                           ? (settings.port = http->bind_to_any_port(settings.host)) > 0
                           : http->bind_to_port(settings.host, settings.port);
    if (!bound) {
        error = "cannot listen on " + settings.host + ":" + std::to_string(settings.port);
        return false;
    }
    // cpp-httplib listens with a backlog of 5: two hundred players sending at once would find
    // their connections refused or reset. Listening again sets the backlog anew.
    if (listening >= 0)
        ::listen(listening, SOMAXCONN);
    return true;
}

// After open_api this is the port really bound, even when 0 was asked for.
int api_port()
{
    return settings.port;
}

// Blocks until stop_api is called or listening fails. It needs an open_api that succeeded, as http
// is used unchecked.
bool serve_api()
{
    return http->listen_after_bind();
}

// Does nothing before open_api has made the server. The server object itself is kept, since
// handlers may still be finishing on its threads.
void stop_api()
{
    if (http)
        http->stop();
}

}  // namespace server
