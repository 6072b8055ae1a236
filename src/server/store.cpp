// server/store: the schema, its migrations and the statements, over SQLite or PostgreSQL
// (see store.h). Each statement is written once, with $1, $2 ... for its values; SQLite
// takes them as ?1, ?2. The two differ only in two words of the schema (how a row's id is
// made, and the type of bytes), filled in for each.
#include "server/store.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/random.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <mutex>

namespace server {

namespace {

// Says which of the two libraries run() hands a statement to; with none it refuses.
enum class db_kind { none, sqlite, postgres };

// The process's one connection. Only the pointer that belongs to kind is set, and open_store (on
// failure) and close_store put the whole back to its defaults after closing it.
struct db_type {
    db_kind kind = db_kind::none;
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    // The last migration migrate() found or put in place; 0 while no store is open.
    int version = 0;
};
db_type db;
// The connection is used by one caller at a time: a statement, or a whole transaction.
std::mutex db_lock;

// A value for a statement.
struct param {
    // Null is the default, so a plain param{} binds NULL; maybe_text relies on that.
    enum { integer, text, bytes, null } type = null;
    int64_t number = 0;
    std::string chars;
    // Borrowed, not owned: the vector must outlive the statement. Text is copied into chars
    // instead.
    const std::vector<unsigned char> *blob = nullptr;
};
param integer(int64_t v)
{
    param p;
    p.type = param::integer;
    p.number = v;
    return p;
}
param text(const std::string &v)
{
    param p;
    p.type = param::text;
    p.chars = v;
    return p;
}
param maybe_text(const std::optional<std::string> &v)
{
    return v ? text(*v) : param{};
}
// Keeps only the address of v, so that a whole replay is not copied for its insert. Never pass it
// a temporary that ends before run() returns.
param bytes(const std::vector<unsigned char> &v)
{
    param p;
    p.type = param::bytes;
    p.blob = &v;
    return p;
}

// A statement's rows, each cell as text (or absent for NULL); bytes only when asked for.
using cell = std::optional<std::string>;
// With want_blob each row is added to rows as an empty one, so rows.empty() still tells whether
// anything was found, but its cells must not be read.
struct outcome {
    bool ok = false;
    bool unique_violation = false;  // a row that would have doubled a unique one
    std::string error;
    std::vector<std::vector<cell>> rows;
    std::vector<unsigned char> blob;  // the first row's first column, with want_blob
};

// Changes every $ in the statement, "$1, $2" to "?1, ?2", so a statement cannot hold a $ meant as
// text. Values are bound apart from it and are not touched.
std::string for_sqlite(const std::string &sql)
{
    std::string out;
    for (char c : sql)
        out += c == '$' ? '?' : c;
    return out;
}

outcome run_sqlite(const std::string &sql, const std::vector<param> &params, bool want_blob)
{
    outcome result;
    sqlite3_stmt *statement = nullptr;
    // When the preparation fails SQLite leaves the statement null, so there is nothing to finalize
    // on this way out.
    if (sqlite3_prepare_v2(db.lite, for_sqlite(sql).c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        result.error = sqlite3_errmsg(db.lite);
        return result;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const param &p = params[i];
        // SQLite counts a statement's values from 1, the vector from 0.
        const int at = int(i) + 1;
        switch (p.type) {
        case param::integer: sqlite3_bind_int64(statement, at, p.number); break;
        case param::text:
            // SQLITE_TRANSIENT has SQLite take its own copy of the text at once.
            sqlite3_bind_text(statement, at, p.chars.data(), int(p.chars.size()), SQLITE_TRANSIENT);
            break;
        case param::bytes:
            // SQLITE_STATIC has SQLite read the caller's bytes in place; they stay put until the
            // statement is finalized below.
            sqlite3_bind_blob(statement, at, p.blob->data(), int(p.blob->size()), SQLITE_STATIC);
            break;
        case param::null: sqlite3_bind_null(statement, at); break;
        }
    }
    int step;
    // A statement without rows, such as an INSERT, does its work in the first step and goes
    // straight to SQLITE_DONE; any other code that is not a row ends the loop as an error.
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (want_blob && result.rows.empty()) {
            const auto *data = static_cast<const unsigned char *>(sqlite3_column_blob(statement, 0));
            // The pointer SQLite gives lasts only until the next step or the finalize, so the
            // bytes are copied out here.
            result.blob.assign(data, data + sqlite3_column_bytes(statement, 0));
            result.rows.emplace_back();
            continue;
        }
        std::vector<cell> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // The type is asked before the text: sqlite3_column_text may convert the cell, and its
            // type is undefined after that. Numbers come out as decimal text, which number_of
            // turns back.
            if (sqlite3_column_type(statement, c) == SQLITE_NULL)
                row.emplace_back();
            else
                row.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
        }
        result.rows.push_back(std::move(row));
    }
    result.ok = step == SQLITE_DONE;
    if (!result.ok) {
        result.error = sqlite3_errmsg(db.lite);
        // The extended code tells a doubled unique value from other broken constraints, such as a
        // missing NOT NULL value; store_run tries again only for the first.
        result.unique_violation = sqlite3_extended_errcode(db.lite) == SQLITE_CONSTRAINT_UNIQUE;
    }
    sqlite3_finalize(statement);
    return result;
}

outcome run_postgres(const std::string &sql, const std::vector<param> &params, bool want_blob)
{
    outcome result;
    // Holds the digits that values points into. It has its full size from the start, since growing
    // it would move the strings and leave those pointers stale.
    std::vector<std::string> numbers(params.size());
    std::vector<const char *> values(params.size());
    // Both start at zero: format 0 is text, and libpq ignores the length of a text value, so only
    // bytes need to set them.
    std::vector<int> lengths(params.size()), formats(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const param &p = params[i];
        switch (p.type) {
        case param::integer:
            numbers[i] = std::to_string(p.number);
            values[i] = numbers[i].c_str();
            break;
        case param::text: values[i] = p.chars.c_str(); break;
        case param::bytes:
            values[i] = reinterpret_cast<const char *>(p.blob->data());
            lengths[i] = int(p.blob->size());
            formats[i] = 1;  // as they are, not as text
            break;
        case param::null: values[i] = nullptr; break;
        }
    }
    // No types are given, so the server takes each value's type from its place in the statement.
    // The last argument asks for the result in binary with want_blob, so that bytes arrive raw and
    // not as escaped text.
    PGresult *res = PQexecParams(db.pg, sql.c_str(), int(params.size()), nullptr, values.data(),
                                 lengths.data(), formats.data(), want_blob ? 1 : 0);
    const ExecStatusType status = PQresultStatus(res);
    // PGRES_TUPLES_OK is the answer to a statement that returns rows, even none of them;
    // PGRES_COMMAND_OK to one that cannot.
    result.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!result.ok) {
        result.error = PQresultErrorMessage(res);
        // libpq ends its messages with a newline, which would break up the caller's own line.
        while (!result.error.empty() && result.error.back() == '\n')
            result.error.pop_back();
        const char *state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        // The SQLSTATE is absent when the error did not come from the server, as with a lost
        // connection.
        result.unique_violation = state != nullptr && std::strcmp(state, "23505") == 0;
    }
    for (int r = 0; result.ok && r < PQntuples(res); ++r) {
        if (want_blob) {
            if (r == 0) {
                const auto *data = reinterpret_cast<const unsigned char *>(PQgetvalue(res, 0, 0));
                result.blob.assign(data, data + PQgetlength(res, 0, 0));
            }
            result.rows.emplace_back();
            continue;
        }
        std::vector<cell> row;
        // PQgetvalue gives an empty string for NULL, so PQgetisnull has to be asked to tell the
        // two apart.
        for (int c = 0; c < PQnfields(res); ++c)
            row.push_back(PQgetisnull(res, r, c) ? cell() : cell(PQgetvalue(res, r, c)));
        result.rows.push_back(std::move(row));
    }
    // The values belong to res; everything kept has been copied out by now.
    PQclear(res);
    return result;
}

// The one way to the database for the rest of the code, on whichever library is open. The caller
// must hold db_lock: neither this nor the two functions under it takes it.
outcome run(const std::string &sql, const std::vector<param> &params = {}, bool want_blob = false)
{
    if (db.kind == db_kind::sqlite)
        return run_sqlite(sql, params, want_blob);
    if (db.kind == db_kind::postgres)
        return run_postgres(sql, params, want_blob);
    outcome none;
    none.error = "no store is open";
    return none;
}

// NULL reads as 0, so a caller that must tell them apart has to look at the cell itself.
int64_t number_of(const cell &c)
{
    return c ? std::strtoll(c->c_str(), nullptr, 10) : 0;
}

// A transaction: SQLite takes the write lock at its start, so that two processes on one
// file wait for each other there (busy_timeout) rather than fail halfway.
bool begin(std::string &error)
{
    const outcome o = run(db.kind == db_kind::sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    error = o.error;
    return o.ok;
}
bool commit(std::string &error)
{
    const outcome o = run("COMMIT");
    error = o.error;
    // A COMMIT that fails can leave SQLite's transaction open, and the next BEGIN on this
    // connection would then fail. The error handed back stays the COMMIT's.
    if (!o.ok)
        run("ROLLBACK");
    return o.ok;
}
void rollback()
{
    // The result is dropped: callers have already put the error that led here in their own
    // variable.
    run("ROLLBACK");
}

// The migrations, in order: each brings the schema from the version before it to its
// own number, and none is ever changed once released. {id} and {bytes} are the two words
// the dialects differ in.
const std::vector<std::vector<std::string>> migrations = {
    // 1: the runs, their games, the days' seeds.
    {
        "CREATE TABLE runs ("
        " id {id},"
        " sha256 TEXT NOT NULL UNIQUE,"   // of the replay's bytes, hex
        " name TEXT NOT NULL,"
        " arrived TEXT NOT NULL,"         // UTC, YYYY-MM-DDTHH:MM:SSZ
        " seed BIGINT NOT NULL,"
        " frames BIGINT NOT NULL,"
        " recorded_by TEXT NOT NULL,"
        " daily_date TEXT,"               // the day whose challenge it played, or NULL
        " size BIGINT NOT NULL,"
        " replay {bytes} NOT NULL)",
        "CREATE TABLE games ("
        " id {id},"
        " run_id BIGINT NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
        " number INTEGER NOT NULL,"       // its place in its run, from 1
        " score BIGINT NOT NULL,"
        " level BIGINT NOT NULL,"
        " first_frame BIGINT NOT NULL,"
        " last_frame BIGINT NOT NULL,"
        " game_key TEXT NOT NULL UNIQUE," // the same game in any copy of its run
        " arrived TEXT NOT NULL,"         // the run's, for the boards' order
        " daily_date TEXT,"               // the run's
        " UNIQUE (run_id, number))",
        "CREATE INDEX games_by_score ON games (score DESC, arrived, id)",
        "CREATE INDEX games_by_day ON games (daily_date, score DESC, arrived, id)",
        "CREATE TABLE daily ("
        " date TEXT PRIMARY KEY,"         // YYYY-MM-DD, UTC
        " seed BIGINT NOT NULL,"
        " drawn TEXT NOT NULL)",
    },
};

// For example " id {id}," becomes " id INTEGER PRIMARY KEY," under SQLite. It asks db.kind, so the
// store must be open first.
std::string in_dialect(std::string sql)
{
    const bool lite = db.kind == db_kind::sqlite;
    for (auto [word, sqlite_word, postgres_word] :
         {std::tuple{"{id}", "INTEGER PRIMARY KEY", "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"},
          std::tuple{"{bytes}", "BLOB", "BYTEA"}}) {
        // Searches from the start again after each replacement; it ends because no replacement
        // contains the word it stands for.
        for (std::size_t at; (at = sql.find(word)) != std::string::npos;)
            sql.replace(at, std::strlen(word), lite ? sqlite_word : postgres_word);
    }
    return sql;
}

// Each migration runs in a transaction of its own together with the row that records it. If the
// second of two failed, the first would stay, and the next opening would go on from there.
bool migrate(std::string &error)
{
    outcome o = run("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY,"
                    " applied TEXT NOT NULL)");
    if (!o.ok) {
        error = o.error;
        return false;
    }
    for (int version = 1; version <= int(migrations.size()); ++version) {
        if (!begin(error))
            return false;
        // Two processes starting together: one migrates, the other then finds it done.
        if (db.kind == db_kind::postgres && !(o = run("SELECT pg_advisory_xact_lock(7316)")).ok) {
            error = o.error;
            rollback();
            return false;
        }
        // Asked inside the transaction and after the lock, so that a migration another process has
        // just committed is seen and not applied twice.
        o = run("SELECT version FROM schema_migrations WHERE version = $1", {integer(version)});
        if (!o.ok) {
            error = o.error;
            rollback();
            return false;
        }
        if (o.rows.empty()) {
            // Version 1 is at index 0.
            for (const std::string &statement : migrations[std::size_t(version) - 1]) {
                o = run(in_dialect(statement));
                if (!o.ok) {
                    error = "migration " + std::to_string(version) + ": " + o.error;
                    rollback();
                    return false;
                }
            }
            // Goes in with the schema's changes, so a version is on record exactly when all its
            // statements took effect.
            o = run("INSERT INTO schema_migrations (version, applied) VALUES ($1, $2)",
                    {integer(version), text(utc_moment(time(nullptr)))});
            if (!o.ok) {
                error = o.error;
                rollback();
                return false;
            }
        }
        if (!commit(error))
            return false;
        // Reached both when the migration was applied now and when it was there before.
        db.version = version;
    }
    return true;
}

bool open_sqlite(const std::string &path, std::string &error)
{
    // SQLite usually gives a handle even when opening fails, which carries the message. It is left
    // in db.lite for open_store to close.
    if (sqlite3_open_v2(path.c_str(), &db.lite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        error = db.lite != nullptr ? sqlite3_errmsg(db.lite) : "out of memory";
        return false;
    }
    db.kind = db_kind::sqlite;
    // In milliseconds: a statement waits up to ten seconds for another process's lock before it
    // fails.
    sqlite3_busy_timeout(db.lite, 10000);
    // The write-ahead log, synced at every commit: a run acknowledged is on the disk, and a
    // crash leaves the file at its last commit.
    for (const char *pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL",
                               "PRAGMA foreign_keys = ON"}) {
        // SQLite keeps the journal mode in the file, but the synchronous and foreign key settings
        // belong to the connection, so they are made at each opening.
        const outcome o = run(pragma);
        if (!o.ok) {
            error = o.error;
            return false;
        }
    }
    return true;
}

bool open_postgres(const std::string &address, std::string &error)
{
    db.pg = PQconnectdb(address.c_str());
    if (db.pg == nullptr || PQstatus(db.pg) != CONNECTION_OK) {
        error = db.pg != nullptr ? PQerrorMessage(db.pg) : "out of memory";
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    db.kind = db_kind::postgres;
    // CREATE TABLE IF NOT EXISTS in migrate() makes PostgreSQL send a notice whenever the table is
    // there already; this keeps such notices back.
    const outcome o = run("SET client_min_messages = warning");
    error = o.error;
    return o.ok;
}

// A dropped connection to PostgreSQL (the server restarted) is opened again once.
void reconnect_if_lost()
{
    // PQstatus does not probe the server, it reports what the last call met. The statement that
    // meets the break still fails, and the next call through here connects again.
    if (db.kind == db_kind::postgres && PQstatus(db.pg) != CONNECTION_OK)
        PQreset(db.pg);
}

}  // namespace

// 0 gives "1970-01-01T00:00:00Z". The fields run from year to second at fixed widths, so sorting
// these texts sorts by time, which the boards' order by arrived relies on.
std::string utc_moment(long long unix_seconds)
{
    char text[32];
    const time_t t = time_t(unix_seconds);
    struct tm parts {};
    gmtime_r(&t, &parts);
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

bool open_store(const std::string &address, std::string &error)
{
    const std::lock_guard<std::mutex> hold(db_lock);
    // rfind from position 0 looks only at the start, so this is a test for the prefix; any other
    // address is taken as a SQLite file's path.
    const bool postgres =
        address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
    const bool opened = postgres ? open_postgres(address, error) : open_sqlite(address, error);
    if (!opened || !migrate(error)) {
        // Either step may fail with a handle already in db, so whatever is there is closed, and
        // the reset leaves run() refusing statements until a store is opened.
        if (db.lite != nullptr)
            sqlite3_close(db.lite);
        if (db.pg != nullptr)
            PQfinish(db.pg);
        db = {};
        return false;
    }
    return true;
}

void close_store()
{
    const std::lock_guard<std::mutex> hold(db_lock);
    if (db.lite != nullptr)
        sqlite3_close(db.lite);
    if (db.pg != nullptr)
        PQfinish(db.pg);
    db = {};
}

// Versions count from 1 without gaps, so the number of migrations is also the newest version.
int newest_migration()
{
    return int(migrations.size());
}

int store_version()
{
    return db.version;
}

bool has_replay(const std::string &sha256, std::string &error, bool &found)
{
    const std::lock_guard<std::mutex> hold(db_lock);
    reconnect_if_lost();
    const outcome o = run("SELECT id FROM runs WHERE sha256 = $1", {text(sha256)});
    error = o.error;
    // On a failure found is false as well, so the return value has to be looked at first.
    found = o.ok && !o.rows.empty();
    return o.ok;
}

namespace {

// 1 + the games with a higher score, on the board of all time or of one day.
bool place_of(int64_t score, const std::optional<std::string> &day, int64_t &place, std::string &error)
{
    // Only strictly higher scores count, so a game does not count itself and equal ones share a
    // place: among 900, 700 and 700, both 700s are second.
    const outcome o =
        day ? run("SELECT COUNT(*) FROM games WHERE daily_date = $1 AND score > $2",
                  {text(*day), integer(score)})
            : run("SELECT COUNT(*) FROM games WHERE score > $1", {integer(score)});
    error = o.error;
    if (!o.ok || o.rows.empty())
        return false;
    place = 1 + number_of(o.rows[0][0]);
    return true;
}

// One try at storing the run, all in one transaction. raced is set when an insert met a unique
// value, the sign that the checks before it were overtaken; store_run then calls this once more.
store_result store_run_once(run_entry &run_in, int64_t &run_id, std::string &error, bool &raced)
{
    raced = false;
    if (!begin(error))
        return store_result::failed;
    outcome o = run("SELECT id FROM runs WHERE sha256 = $1", {text(run_in.sha256)});
    if (!o.ok || !o.rows.empty()) {
        error = o.error;
        rollback();
        // error is empty for a duplicate, since the query itself went well.
        return o.ok ? store_result::duplicate : store_result::failed;
    }
    int fresh = 0;
    for (game_entry &game : run_in.games) {
        o = run("SELECT id FROM games WHERE game_key = $1", {text(game.key)});
        if (!o.ok) {
            error = o.error;
            rollback();
            return store_result::failed;
        }
        // Set afresh on each try, so a second one corrects what the first found. A key not in the
        // table makes a game fresh.
        game.already = !o.rows.empty();
        fresh += game.already ? 0 : 1;
    }
    // A run without any games ends here too, as a duplicate.
    if (fresh == 0) {
        rollback();
        return store_result::duplicate;
    }
    o = run("INSERT INTO runs (sha256, name, arrived, seed, frames, recorded_by, daily_date, size,"
            " replay) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
            {text(run_in.sha256), text(run_in.name), text(run_in.arrived), integer(run_in.seed),
             integer(run_in.frames), text(run_in.recorded_by), maybe_text(run_in.daily_date),
             integer(int64_t(run_in.replay.size())), bytes(run_in.replay)});
    // RETURNING hands back the new row's id in both dialects, so no second query is needed for it.
    if (!o.ok || o.rows.empty()) {
        error = o.error;
        raced = o.unique_violation;
        rollback();
        return store_result::failed;
    }
    run_id = number_of(o.rows[0][0]);
    // Only the new games go in, under their own numbers: if game 1 of a run is on the board
    // already, its game 2 is stored alone, still as number 2.
    for (game_entry &game : run_in.games) {
        if (game.already)
            continue;
        o = run("INSERT INTO games (run_id, number, score, level, first_frame, last_frame, game_key,"
                " arrived, daily_date) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                {integer(run_id), integer(game.number), integer(game.score), integer(game.level),
                 integer(game.first_frame), integer(game.last_frame), text(game.key),
                 text(run_in.arrived), maybe_text(run_in.daily_date)});
        if (!o.ok) {
            error = o.error;
            raced = o.unique_violation;  // another process took the same game meanwhile
            rollback();
            return store_result::failed;
        }
    }
    // Places are asked once all the run's games are in, so they count against each other: 500 and
    // 800 on an empty board come out second and first. The transaction sees its own rows before
    // the commit.
    for (game_entry &game : run_in.games) {
        if (game.already)
            continue;
        if (!place_of(game.score, std::nullopt, game.place, error) ||
            (run_in.daily_date && !place_of(game.score, run_in.daily_date, game.daily_place, error))) {
            rollback();
            return store_result::failed;
        }
    }
    return commit(error) ? store_result::stored : store_result::failed;
}

}  // namespace

store_result store_run(run_entry &run_in, int64_t &run_id, std::string &error)
{
    const std::lock_guard<std::mutex> hold(db_lock);
    // Done before the transaction begins, never within it: a new connection would know nothing of
    // the statements already made.
    reconnect_if_lost();
    bool raced = false;
    store_result result = store_run_once(run_in, run_id, error, raced);
    // Another process stored the same replay or game between our look and our insert: the
    // second try sees it.
    if (result == store_result::failed && raced)
        result = store_run_once(run_in, run_id, error, raced);
    return result;
}

bool read_board(const std::optional<std::string> &day, int limit, std::vector<board_entry> &entries,
                std::string &error)
{
    const std::lock_guard<std::mutex> hold(db_lock);
    reconnect_if_lost();
    // The loop below reads the cells by position, row[0] to row[6], so this order and those
    // numbers must change together.
    const std::string columns =
        "SELECT g.score, g.level, g.arrived, g.daily_date, g.run_id, g.number, r.name"
        " FROM games g JOIN runs r ON r.id = g.run_id ";
    // Among equal scores the earlier arrival comes first, then the lower id, which makes the order
    // the same at each reading. It is also the order of the two indexes on games.
    const std::string order = " ORDER BY g.score DESC, g.arrived, g.id LIMIT ";
    const outcome o = day ? run(columns + "WHERE g.daily_date = $1" + order + "$2",
                                {text(*day), integer(limit)})
                          : run(columns + order + "$1", {integer(limit)});
    error = o.error;
    if (!o.ok)
        return false;
    // Cleared only after the query went well; on a failure the caller's list is left as it was.
    entries.clear();
    for (const auto &row : o.rows) {
        board_entry e;
        e.score = number_of(row[0]);
        e.level = number_of(row[1]);
        e.arrived = row[2].value_or("");
        e.daily_date = row[3];
        e.run_id = number_of(row[4]);
        e.number = int(number_of(row[5]));
        e.name = row[6].value_or("");
        // Equal scores share a place; the next place counts them all.
        e.place = !entries.empty() && entries.back().score == e.score ? entries.back().place
                                                                     : int64_t(entries.size()) + 1;
        // Added only after its place is worked out, which looks at the last entry and the count
        // before it: 900, 700, 700, 500 get places 1, 2, 2, 4.
        entries.push_back(std::move(e));
    }
    return true;
}

bool read_replay(int64_t id, std::vector<unsigned char> &replay, std::string &error)
{
    const std::lock_guard<std::mutex> hold(db_lock);
    reconnect_if_lost();
    // Asks for the column as bytes. The row that comes with them is empty and only shows that the
    // run exists.
    outcome o = run("SELECT replay FROM runs WHERE id = $1", {integer(id)}, true);
    error = o.error;
    // When no run has this id the query went well, so error is empty; that tells it from a
    // failure.
    if (!o.ok || o.rows.empty())
        return false;
    replay = std::move(o.blob);
    return true;
}

bool daily_seed(const std::string &day, uint32_t &seed, std::string &error)
{
    const std::lock_guard<std::mutex> hold(db_lock);
    reconnect_if_lost();
    outcome o = run("SELECT seed FROM daily WHERE date = $1", {text(day)});
    if (o.ok && o.rows.empty()) {
        // Drawn the first time the day is asked for, from the kernel's random source: no
        // one, the server's operator included, could know it before the day began.
        uint32_t drawn = 0;
        // getrandom returns how many bytes it wrote; anything short of the whole seed is refused.
        if (getrandom(&drawn, sizeof drawn, 0) != ssize_t(sizeof drawn)) {
            error = std::string("no random seed could be drawn: ") + std::strerror(errno);
            return false;
        }
        // If another process drew the day's seed since the look above, its row stays and this
        // insert does nothing without failing.
        o = run("INSERT INTO daily (date, seed, drawn) VALUES ($1, $2, $3) ON CONFLICT (date) DO NOTHING",
                {text(day), integer(drawn), text(utc_moment(time(nullptr)))});
        // Read back rather than using drawn, so that the process whose insert came second returns
        // the stored seed and not its own.
        if (o.ok)
            o = run("SELECT seed FROM daily WHERE date = $1", {text(day)});
    }
    error = o.error;
    if (!o.ok || o.rows.empty())
        return false;
    // The column is a BIGINT, so the full range of the unsigned seed fits and comes back
    // unchanged.
    seed = uint32_t(number_of(o.rows[0][0]));
    return true;
}

bool remove_run(int64_t id, std::string &error)
{
    const std::lock_guard<std::mutex> hold(db_lock);
    if (!begin(error))
        return false;
    // The games go first, since their rows refer to the run's.
    outcome o = run("DELETE FROM games WHERE run_id = $1", {integer(id)});
    // RETURNING gives a row only when a run was deleted. Without one the transaction is rolled
    // back and the answer is false with an empty error.
    if (o.ok)
        o = run("DELETE FROM runs WHERE id = $1 RETURNING id", {integer(id)});
    error = o.error;
    if (!o.ok || o.rows.empty()) {
        rollback();
        return false;
    }
    return commit(error);
}

}  // namespace server
