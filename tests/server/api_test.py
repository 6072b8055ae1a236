#!/usr/bin/env python3
"""The score server's API against a real server process, on SQLite or on a PostgreSQL 15 of
the tests' own:

    api_test.py SERVER RUN_MAKER GAME sqlite|postgres

Runs recorded by the game's code (the tests' bot, run_maker) are accepted with the games
the game itself saw, each with its place; a replay with an event moved, a changed seed or
cut short, a name the font cannot draw, the same run twice, are refused with their reason;
hostile bodies (random bytes, 17 MiB, a slow sender) get their error while another run
goes through; a full queue answers 503 and too many runs from one address 429; the day's
challenge has its own board; nothing changes over HTTP but a run sent, and --remove takes
one off."""
import json
import os
import random
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from datetime import datetime, timezone

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_support as support  # noqa: E402

SERVER, RUN_MAKER, GAME, BACKEND = sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4
del sys.argv[1:5]

folder = None
postgres = None
runs = {}  # seed -> (bytes, games): every run the tests send, made once


def run(seed, frames=support.GAME_OVER_FRAMES, style="crash"):
    key = (seed, frames, style)
    if key not in runs:
        runs[key] = support.make_run(RUN_MAKER, folder, seed, frames, style)
    return runs[key]


def new_database():
    if BACKEND == "postgres":
        return postgres.new_database()
    return os.path.join(tempfile.mkdtemp(dir=folder), "scores.db")


def over_games(games):
    """The games a board takes from a run: those played to their game over."""
    return [g for g in games if g[4] == "over"]


def edited(bytes_, how):
    """The replay with one thing changed by run_maker --edit, and what it printed."""
    source = os.path.join(folder, f"edit-{random.random()}.sfr")
    target = source + ".out"
    with open(source, "wb") as f:
        f.write(bytes_)
    out = subprocess.run([RUN_MAKER, "--edit", how, source, target], capture_output=True,
                         text=True, check=True).stdout
    with open(target, "rb") as f:
        return f.read(), out.strip()


class Board(unittest.TestCase):
    """One server for the tests that share its board; each test sends runs of its own."""

    @classmethod
    def setUpClass(cls):
        cls.database = new_database()
        cls.server = support.Server(SERVER, cls.database, ["--runs-per-minute", "1000",
                                                           "--body-seconds", "3"])

    @classmethod
    def tearDownClass(cls):
        status, out, err = cls.server.stop()
        assert status == 0, (status, out, err)
        assert out.endswith("shardfield-server: stopped\n"), out

    def test_desktop_runs_are_taken_with_the_games_the_game_saw(self):
        for seed, frames, style in ((101, 3000, "crash"), (102, 7000, "shoot")):
            with self.subTest(style=style):
                replay, games = run(seed, frames, style)
                status, answer, _ = self.server.send(replay, "ANN B")
                self.assertEqual(status, 201, answer)
                taken = over_games(games)
                self.assertGreater(len(taken), 0)
                self.assertEqual([(g["score"], g["level"]) for g in answer["games"]],
                                 [(g[2], g[3]) for g in taken])
                self.assertTrue(all(g["accepted"] and g["place"] >= 1 for g in answer["games"]))
                # The replay as stored is the one sent, byte for byte.
                status, _, body = self.server.request("GET", answer["replay"])
                self.assertEqual((status, body), (200, replay))
                # The board lists each game under its place.
                status, board = self.server.get_json("/api/board?limit=100")
                self.assertEqual(status, 200)
                mine = [e for e in board["entries"] if e["run"] == answer["run"]]
                self.assertEqual(sorted((e["score"], e["place"], e["name"]) for e in mine),
                                 sorted((g["score"], g["place"], "ANN B") for g in answer["games"]))

    def test_places_follow_the_scores(self):
        status, board = self.server.get_json("/api/board?period=all&limit=100")
        self.assertEqual(status, 200)
        scores = [e["score"] for e in board["entries"]]
        self.assertEqual(scores, sorted(scores, reverse=True))
        for before, entry in zip(board["entries"], board["entries"][1:]):
            expected = before["place"] if entry["score"] == before["score"] else \
                board["entries"].index(entry) + 1
            self.assertEqual(entry["place"], expected)

    def test_a_run_that_strays_or_is_damaged_is_refused_with_its_reason(self):
        replay, _ = run(103, 3000)
        moved, frame = edited(replay, "moved")
        reseeded, _ = edited(replay, "seed")
        cut, _ = edited(replay, "cut")
        cases = [
            (moved, 422, "differs", int(frame)),
            (reseeded, 422, "differs", 1),
            (cut, 422, "damaged", None),
            (random.Random(5).randbytes(5000), 422, "damaged", None),
            (b"SFREPLAY", 422, "damaged", None),
        ]
        for body, status, error, at in cases:
            with self.subTest(error=error, at=at):
                got, answer, _ = self.server.send(body)
                self.assertEqual((got, answer["error"]), (status, error), answer)
                if at is not None:
                    self.assertEqual(answer["frame"], at)
                    self.assertIn(f"at frame {at}", answer["reason"])
        # Nothing of them reached the board; the run itself still goes on it.
        self.assertEqual(self.server.send(replay)[0], 201)

    def test_names_the_font_cannot_draw_are_refused(self):
        replay, _ = run(104)
        for name in ["", "ann", "A<B>", "TWELVE CHARS+", "A  B", " ANN", "ÅSA", "A\nB", "A" * 13]:
            with self.subTest(name=name):
                status, answer, _ = self.server.send(replay, name)
                self.assertEqual((status, answer["error"]), (400, "bad name"))
        status, answer, _ = self.server.send(replay, "Z9 X")
        self.assertEqual(status, 201, answer)

    def test_the_same_run_twice_is_refused_and_a_longer_copy_adds_only_its_new_games(self):
        short, short_games = run(105, 1600)
        longer, longer_games = run(105, 4000)  # the same bot, the same seed: the same run, longer
        self.assertEqual(over_games(short_games), over_games(longer_games)[:len(over_games(short_games))])
        status, first, _ = self.server.send(short)
        self.assertEqual(status, 201, first)
        status, again, _ = self.server.send(short)
        self.assertEqual((status, again["error"]), (409, "already on the board"))
        status, answer, _ = self.server.send(longer)
        self.assertEqual(status, 201, answer)
        already = [g["accepted"] for g in answer["games"]]
        self.assertEqual(already[:len(first["games"])], [False] * len(first["games"]))
        self.assertTrue(all(already[len(first["games"]):]))
        self.assertTrue(all(g["reason"] == "already on the board"
                            for g in answer["games"][:len(first["games"])]))

    def test_a_run_without_a_finished_game_is_refused(self):
        replay, games = run(106, 300)  # over before its first game over
        self.assertEqual(over_games(games), [])
        status, answer, _ = self.server.send(replay)
        self.assertEqual((status, answer["error"]), (422, "no game"))

    def test_hostile_bodies_get_their_error_and_harm_no_one_else(self):
        replay, _ = run(107, 3000)
        results = {}

        def slow_sender():
            with socket.create_connection(("127.0.0.1", self.server.port)) as s:
                s.sendall(b"POST /api/runs?name=SLOW HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n")
                start = time.time()
                try:
                    # Ten bytes every half second, until the server answers.
                    while time.time() - start < 20 and not select.select([s], [], [], 0.5)[0]:
                        s.sendall(b"x" * 10)
                except OSError:
                    pass  # the server closed it
                s.settimeout(10)
                results["slow"] = s.recv(4096).decode("latin-1")
                results["slow_seconds"] = time.time() - start

        def huge_sender():
            body = b"\0" * (17 << 20)
            try:
                results["huge"] = self.server.send(body)[0]
            except OSError as e:  # refused by its length, before the body is read
                results["huge"] = str(e)

        def noise_sender():
            results["noise"] = self.server.send(random.Random(9).randbytes(1 << 20))[0]

        threads = [threading.Thread(target=t) for t in (slow_sender, huge_sender, noise_sender)]
        for t in threads:
            t.start()
        time.sleep(0.5)
        start = time.time()
        status, answer, _ = self.server.send(replay)
        taken = time.time() - start
        for t in threads:
            t.join(60)
        self.assertEqual(status, 201, answer)
        self.assertLess(taken, 10)
        self.assertEqual(results["noise"], 422)
        self.assertIn(results["huge"], (413, "[Errno 104] Connection reset by peer", "[Errno 32] Broken pipe"))
        self.assertTrue(results["slow"].startswith("HTTP/1.1 408"), results["slow"][:200])
        self.assertLess(results["slow_seconds"], 10)

    def test_the_days_challenge_has_a_board_of_its_own(self):
        status, daily = self.server.get_json("/api/daily")
        self.assertEqual(status, 200)
        self.assertEqual(daily["date"], datetime.now(timezone.utc).strftime("%Y-%m-%d"))
        self.assertEqual(daily, self.server.get_json("/api/daily")[1])  # one seed a day
        replay, games = run(daily["seed"], 2500)
        status, answer, _ = self.server.send(replay, "DAILY")
        self.assertEqual(status, 201, answer)
        self.assertEqual(answer["daily"], daily["date"])
        self.assertTrue(all(g["daily_place"] >= 1 for g in answer["games"]))
        status, day = self.server.get_json(f"/api/board?period=day&date={daily['date']}&limit=100")
        self.assertEqual(status, 200)
        self.assertEqual(sorted(e["score"] for e in day["entries"]),
                         sorted(g[2] for g in over_games(games)))
        self.assertTrue(all(e["daily"] == daily["date"] for e in day["entries"]))
        # Another seed is on the board of all time only.
        other, _ = run(108, 2500)
        status, answer, _ = self.server.send(other, "OTHER")
        self.assertEqual((status, answer["daily"]), (201, None))
        self.assertNotIn("OTHER", [e["name"] for e in self.server.get_json("/api/board?period=day&limit=100")[1]["entries"]])
        for query in ["period=week", "period=day&date=2027-13-01", "period=day&date=yesterday",
                      "limit=0", "limit=101", "limit=x"]:
            with self.subTest(query=query):
                self.assertEqual(self.server.get_json("/api/board?" + query)[0], 400)

    def test_nothing_changes_over_http_but_a_run_sent(self):
        replay, _ = run(109)
        status, answer, _ = self.server.send(replay)
        self.assertEqual(status, 201)
        path = answer["replay"]
        for method, where in [("DELETE", path), ("PUT", path), ("DELETE", "/api/runs"),
                              ("PATCH", "/api/board"), ("POST", "/api/board"), ("POST", path)]:
            with self.subTest(method=method, where=where):
                self.assertIn(self.server.request(method, where, b"")[0], (400, 404, 405))
        self.assertEqual(self.server.request("GET", path)[2], replay)
        self.assertEqual(self.server.request("GET", "/runs/999999.sfr")[0], 404)
        self.assertEqual(self.server.request("GET", "/runs/../scores.db")[0], 404)

    def test_the_pages_are_served_with_their_policy(self):
        for path in ["/board/", "/api/daily", "/board/board.js"]:
            with self.subTest(path=path):
                status, headers, _ = self.server.request("GET", path)
                self.assertEqual(status, 200)
                self.assertIn("script-src 'self'", headers.get("Content-Security-Policy", ""))
                self.assertEqual(headers.get("X-Content-Type-Options"), "nosniff")


class Limits(unittest.TestCase):
    """Servers of their own for the limits."""

    def test_more_than_a_few_runs_a_minute_from_one_address(self):
        server = support.Server(SERVER, new_database(), ["--runs-per-minute", "3"])
        try:
            replay, _ = run(110)
            statuses = [server.send(replay)[0] for _ in range(3)]
            self.assertEqual(statuses, [201, 409, 409])
            status, answer, headers = server.send(replay)
            self.assertEqual((status, answer["error"]), (429, "too many runs"))
            self.assertTrue(1 <= int(headers["Retry-After"]) <= 61)
        finally:
            server.stop()

    def test_a_full_queue_answers_503_with_retry_after(self):
        server = support.Server(SERVER, new_database(), ["--workers", "1", "--queue", "1",
                                                         "--runs-per-minute", "1000"])
        try:
            long_runs = support.make_runs(RUN_MAKER, folder, [120, 121, 122, 123, 124, 125], 60000, "shoot")
            answers = []
            threads = [threading.Thread(target=lambda r=r: answers.append(server.send(r[0])))
                       for r in long_runs.values()]
            for t in threads:
                t.start()
            for t in threads:
                t.join(120)
            statuses = sorted(a[0] for a in answers)
            self.assertIn(503, statuses)
            self.assertIn(201, statuses)
            busy = [a for a in answers if a[0] == 503]
            self.assertTrue(all(int(a[2]["Retry-After"]) >= 1 and a[1]["error"] == "busy" for a in busy))
        finally:
            server.stop()

    def test_remove_takes_a_run_off_the_board(self):
        database = new_database()
        server = support.Server(SERVER, database, [])
        try:
            replay, _ = run(111)
            status, answer, _ = server.send(replay)
            self.assertEqual(status, 201)
            removed = subprocess.run([SERVER, "--remove", str(answer["run"]), "--database", database],
                                     capture_output=True, text=True)
            self.assertEqual((removed.returncode, removed.stdout), (0, f"run {answer['run']} removed\n"))
            self.assertEqual(server.request("GET", answer["replay"])[0], 404)
            self.assertEqual(server.get_json("/api/board")[1]["entries"], [])
            again = subprocess.run([SERVER, "--remove", str(answer["run"]), "--database", database],
                                   capture_output=True, text=True)
            self.assertEqual(again.returncode, 1)
            self.assertIn(f"there is no run {answer['run']}", again.stderr)
            # Removed, it may be sent again.
            self.assertEqual(server.send(replay)[0], 201)
        finally:
            server.stop()

    def test_the_schema_is_migrated_once_and_kept(self):
        database = new_database()
        server = support.Server(SERVER, database, [])
        replay, _ = run(112)
        self.assertEqual(server.send(replay)[0], 201)
        server.stop()
        server = support.Server(SERVER, database, [])  # opened again: nothing migrated twice
        try:
            self.assertEqual(len(server.get_json("/api/board")[1]["entries"]), 1)
        finally:
            server.stop()
        if BACKEND == "postgres":
            rows = postgres.query(database, "SELECT version FROM schema_migrations")
        else:
            import sqlite3
            with sqlite3.connect(database) as db:
                rows = db.execute("SELECT version FROM schema_migrations").fetchall()
        self.assertEqual([int(r[0]) for r in rows], [1])


if __name__ == "__main__":
    if BACKEND not in ("sqlite", "postgres"):
        sys.exit(__doc__)
    folder = tempfile.mkdtemp(prefix="shardfield-api-")
    try:
        if BACKEND == "postgres":
            postgres = support.Postgres()
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        if postgres:
            postgres.stop()
        import shutil
        shutil.rmtree(folder, ignore_errors=True)
    failed = len({id(test) for test, _ in result.failures + result.errors})  # subtests once
    print(f"{BACKEND}: {result.testsRun - failed} passed, {failed} failed")
    sys.exit(0 if result.wasSuccessful() else 1)
