#!/usr/bin/env python3
"""The score server under faults, on SQLite:

    faults_test.py SERVER RUN_MAKER [RUNS]

- killed with SIGKILL at random moments while clients send RUNS runs (1000 by default),
  and started again each time: afterwards every run whose acceptance was answered is on the
  board with all its games, and no run is there in part;
- its database's disk full (a file-size limit on the server, and, as root, a real tmpfs
  of a few hundred KiB): every run that cannot be stored is refused with an error, none is
  answered as accepted, and every run accepted before is still there."""
import http.client
import os
import queue
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from hashlib import sha256

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_support as support  # noqa: E402

SERVER, RUN_MAKER = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
RUNS = int(sys.argv[3]) if len(sys.argv) >= 4 else 1000
del sys.argv[1:4]
folder = None


def whole_and_only_whole(test, database, accepted):
    """Every accepted run there, whole; nothing there in part."""
    with sqlite3.connect(database) as db:
        test.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
        runs = {sha: (run_id, size) for run_id, sha, size in
                db.execute("SELECT id, sha256, length(replay) FROM runs")}
        games = {}
        for run_id, score in db.execute("SELECT run_id, score FROM games ORDER BY run_id, number"):
            games.setdefault(run_id, []).append(score)
        # No run without its games, no game without its run.
        test.assertEqual(set(games), {run_id for run_id, _ in runs.values()})
    for replay, answer in accepted:
        digest = sha256(replay).hexdigest()
        test.assertIn(digest, runs)
        run_id, size = runs[digest]
        test.assertEqual((run_id, size), (answer["run"], len(replay)))
        test.assertEqual(games[run_id], [g["score"] for g in answer["games"] if g["accepted"]])
    return len(runs)


class Faults(unittest.TestCase):

    def test_killed_at_random_moments_loses_no_acknowledged_run(self):
        # RUNS runs, each with a game over (a few of the bot's runs have none this soon).
        made = support.make_runs(RUN_MAKER, folder, list(range(5000, 5000 + RUNS * 6 // 5)), 1500,
                                 jobs=8)
        todo = queue.Queue()
        for seed, (replay, games) in sorted(made.items()):
            if any(g[4] == "over" for g in games) and todo.qsize() < RUNS:
                todo.put(replay)
        total = todo.qsize()
        self.assertEqual(total, RUNS)
        database = os.path.join(folder, "killed.db")
        server = support.Server(SERVER, database, ["--runs-per-minute", "1000000"])
        accepted, stored_unanswered = [], []
        restarting = threading.Lock()  # the killer's: a kill and its restart
        done = threading.Event()
        lock = threading.Lock()

        outstanding = [total]  # runs without their final answer yet
        surprises = []

        deadline = time.monotonic() + 900

        def client():
            while True:
                with lock:
                    if outstanding[0] == 0:
                        return
                    if time.monotonic() > deadline:
                        surprises.append("runs still unanswered at the deadline")
                        outstanding[0] = 0
                        return
                try:
                    replay = todo.get(timeout=0.1)
                except queue.Empty:
                    continue  # another client may yet put one back
                try:
                    status, answer, _ = server.send(replay, timeout=30)
                except (OSError, http.client.HTTPException):
                    todo.put(replay)  # no whole answer: the server went; sent again later
                    time.sleep(0.05)
                    continue
                with lock:
                    if status == 201:
                        accepted.append((replay, answer))
                    elif status == 409:
                        stored_unanswered.append(replay)  # stored before a kill, unanswered
                    elif status == 503:
                        todo.put(replay)
                        continue
                    else:
                        surprises.append((status, answer))
                    outstanding[0] -= 1

        kills = 0

        def killer():
            nonlocal kills
            chance = random.Random(33)
            while not done.wait(chance.uniform(0.05, 0.5)):
                with restarting:
                    server.kill()
                    kills += 1
                    try:
                        server.start()
                    except RuntimeError as e:
                        with lock:
                            surprises.append(str(e))
                            outstanding[0] = 0  # nothing more can be sent: the clients stop
                        return

        clients = [threading.Thread(target=client) for _ in range(8)]
        kill_thread = threading.Thread(target=killer)
        for t in clients + [kill_thread]:
            t.start()
        for t in clients:
            t.join(600)
        done.set()
        kill_thread.join()
        status, _, err = server.stop()
        self.assertEqual(status, 0, err)
        self.assertEqual(surprises, [])
        self.assertGreater(kills, 5)
        stored = whole_and_only_whole(self, database, accepted)
        # Each run was answered once as accepted, or found stored by an answer lost to a kill.
        self.assertEqual(len(accepted) + len(stored_unanswered), total)
        self.assertEqual(stored, total)
        print(f"faults: {total} runs sent, {kills} kills, {len(accepted)} accepted and answered, "
              f"{len(stored_unanswered)} stored with the answer lost")

    def full_disk(self, database, server, restart_without_limit):
        seeds = list(range(7000, 7300))
        made = support.make_runs(RUN_MAKER, folder, seeds, 1500, jobs=8)
        accepted, refused = [], []
        for seed in seeds:
            replay, games = made[seed]
            if not any(g[4] == "over" for g in games):
                continue
            status, answer, _ = server.send(replay)
            if status == 201:
                self.assertEqual(refused, [], "a run accepted after the disk was full")
                accepted.append((replay, answer))
            else:
                self.assertEqual((status, answer["error"]), (500, "failed"), answer)
                self.assertIn("could not be stored", answer["reason"])
                refused.append(replay)
                if len(refused) >= 20:
                    break
        self.assertGreater(len(accepted), 5)
        self.assertEqual(len(refused), 20, "the disk never filled")
        # While full, every accepted run can still be had, and the board read.
        for replay, answer in accepted:
            self.assertEqual(server.request("GET", answer["replay"])[2], replay)
        self.assertEqual(server.get_json("/api/board")[0], 200)
        if restart_without_limit:
            server.stop()
            whole_and_only_whole(self, database, accepted)
            server = support.Server(SERVER, database, [])
            self.assertEqual(server.send(refused[0])[0], 201)  # room again: taken
        self.assertEqual(server.stop()[0], 0)

    def test_a_file_size_limit_reached_refuses_and_keeps_what_was_taken(self):
        database = os.path.join(folder, "limited.db")
        support.Server(SERVER, database, []).stop()  # the schema, before the limit
        size = os.path.getsize(database)
        server = support.Server(SERVER, database, ["--runs-per-minute", "100000"],
                                fsize=size + 200 * 1024)
        self.full_disk(database, server, True)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"),
                         "a tmpfs of its own needs root (unshare -m, mount)")
    def test_a_full_tmpfs_refuses_and_keeps_what_was_taken(self):
        place = tempfile.mkdtemp(dir=folder)
        database = os.path.join(place, "scores.db")
        # A mount of its own, seen by the server alone, gone with it.
        prefix = ["unshare", "-m", "sh", "-c",
                  f'mount -t tmpfs -o size=400k tmpfs "{place}" && exec "$0" "$@"']
        server = support.Server(SERVER, database, ["--runs-per-minute", "100000"], prefix=prefix)
        self.full_disk(database, server, False)


if __name__ == "__main__":
    if SERVER is None:
        sys.exit(__doc__)
    folder = tempfile.mkdtemp(prefix="shardfield-faults-")
    try:
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    failed = len({id(test) for test, _ in result.failures + result.errors})  # subtests once
    print(f"faults: {result.testsRun - failed - len(result.skipped)} passed, {failed} failed")
    sys.exit(0 if result.wasSuccessful() else 1)
