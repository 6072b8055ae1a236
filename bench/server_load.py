#!/usr/bin/env python3
"""The score server under load, on loopback: CLIENTS clients (200) each send a run of FRAMES
frames (30 000, ten minutes, played by the tests' bot) all at once, to one server on SQLite
and to two server processes sharing one PostgreSQL 15 (started here as in the tests).
Prints, for each: runs verified per second, the latency of a run from its sending to its
answer (p50, p99, the longest), the answers (201, and any 503 that was sent again after
its Retry-After), and the CPU: the servers with their checkers, and the whole machine.

    python3 bench/server_load.py SERVER RUN_MAKER [--clients N] [--frames N] [--workers N]

Not part of the tests: it takes a minute or two and most of the machine."""
import argparse
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "server"))
import server_support as support  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def process_cpu(pid):
    """CPU seconds of the process and of its children it has waited for (the checkers)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime, cutime, cstime = (int(v) for v in fields[11:15])
    return (utime + stime + cutime + cstime) / TICKS


def machine_cpu():
    """CPU seconds spent busy by the whole machine, over all its cores."""
    with open("/proc/stat") as f:
        values = [int(v) for v in f.readline().split()[1:]]
    idle = values[3] + values[4]
    return (sum(values[:8]) - idle) / TICKS


def load(servers, replays):
    """Every replay sent at once, spread over the servers."""
    latencies, statuses, retried = [], {}, [0]
    lock = threading.Lock()
    start_gate = threading.Barrier(len(replays) + 1)

    def client(i, replay):
        server = servers[i % len(servers)]
        start_gate.wait()
        began = time.monotonic()
        while True:
            status, answer, headers = server.send(replay, name=f"LOAD {i}", timeout=600)
            if status != 503:
                break
            with lock:
                retried[0] += 1
            time.sleep(int(headers.get("Retry-After", "1")))
        taken = time.monotonic() - began
        with lock:
            latencies.append(taken)
            statuses[status] = statuses.get(status, 0) + 1

    threads = [threading.Thread(target=client, args=(i, r)) for i, r in enumerate(replays)]
    for t in threads:
        t.start()
    cpu_before = sum(process_cpu(s.process.pid) for s in servers)
    machine_before = machine_cpu()
    start_gate.wait()
    began = time.monotonic()
    for t in threads:
        t.join()
    wall = time.monotonic() - began
    # The last checkers have been waited for by now: their time is in the servers'.
    cpu = sum(process_cpu(s.process.pid) for s in servers) - cpu_before
    machine = machine_cpu() - machine_before
    latencies.sort()
    pick = lambda q: latencies[min(len(latencies) - 1, int(q * len(latencies)))]
    return {"wall": wall, "rate": len(replays) / wall, "p50": pick(0.50), "p99": pick(0.99),
            "max": latencies[-1], "statuses": statuses, "retried": retried[0],
            "cpu": cpu, "machine": machine}


def report(what, figures, frames):
    print(f"{what}:")
    print(f"  {figures['rate']:.1f} runs verified per second ({figures['rate'] * frames:,.0f} frames a second),"
          f" all in {figures['wall']:.1f} s")
    print(f"  latency p50 {figures['p50']:.2f} s, p99 {figures['p99']:.2f} s, longest {figures['max']:.2f} s")
    print(f"  answers {figures['statuses']}, 503s sent again after Retry-After: {figures['retried']}")
    print(f"  CPU: servers and checkers {figures['cpu']:.1f} s ({figures['cpu'] / figures['wall']:.1f} cores),"
          f" machine {figures['machine']:.1f} s ({figures['machine'] / figures['wall']:.1f} of "
          f"{os.cpu_count()} cores)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("run_maker")
    parser.add_argument("--clients", type=int, default=200)
    parser.add_argument("--frames", type=int, default=30000)
    parser.add_argument("--workers", type=int, default=os.cpu_count())
    options = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="shardfield-load-")
    postgres = None
    try:
        print(f"making {options.clients} runs of {options.frames} frames ...", flush=True)
        made = support.make_runs(options.run_maker, folder, list(range(9000, 9000 + options.clients)),
                                 options.frames, "shoot", jobs=os.cpu_count())
        replays = [made[s][0] for s in sorted(made)]
        size = sum(len(r) for r in replays) / len(replays)
        print(f"  {size / 1024:.0f} KiB a run on average", flush=True)
        common = ["--runs-per-minute", "1000000", "--queue", str(options.clients)]

        server = support.Server(options.server, os.path.join(folder, "load.db"),
                                common + ["--workers", str(options.workers)])
        try:
            report(f"SQLite, one server, {options.workers} workers", load([server], replays), options.frames)
        finally:
            server.stop()

        postgres = support.Postgres()
        address = postgres.new_database()
        half = max(1, options.workers // 2)
        servers = [support.Server(options.server, address, common + ["--workers", str(half)])
                   for _ in range(2)]
        try:
            report(f"PostgreSQL, two servers of {half} workers each", load(servers, replays), options.frames)
        finally:
            for s in servers:
                s.stop()
        rows = postgres.query(address, "SELECT COUNT(*) FROM runs")
        print(f"  runs stored in PostgreSQL: {rows[0][0]}")
    finally:
        if postgres:
            postgres.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
