"""Support for the score server's tests and figures: a PostgreSQL 15 of their own (started
in a temporary folder as an unprivileged user, removed afterwards), the server started as
a real process on a free loopback port, runs recorded by the tests' bot (run_maker), and
plain HTTP with the standard library."""
import atexit
import http.client
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

PG_BIN = "/usr/lib/postgresql/15/bin"
# Built with run_maker, for the figures of a test: runs of FRAMES frames.
GAME_OVER_FRAMES = 1500  # a bot that crashes ends its first game within this (crash style)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Postgres:
    """A PostgreSQL cluster of the tests' own, on a loopback port. As root, it runs as the
    unprivileged user `nobody` (PostgreSQL refuses to run as root); otherwise as the user
    the tests run as."""

    def __init__(self):
        if not os.path.exists(os.path.join(PG_BIN, "postgres")):
            raise RuntimeError("PostgreSQL 15 is not installed (postgresql-15)")
        self.folder = tempfile.mkdtemp(prefix="shardfield-pg-")
        self.data = os.path.join(self.folder, "data")
        self.port = free_port()
        self.as_root = os.geteuid() == 0
        self.user = "nobody" if self.as_root else pwd.getpwuid(os.geteuid()).pw_name
        if self.as_root:
            os.chmod(self.folder, 0o755)
            shutil.chown(self.folder, "nobody", "nogroup")
        self._as_user([os.path.join(PG_BIN, "initdb"), "-D", self.data, "-U", "shardfield",
                       "--auth=trust", "--no-sync", "-E", "UTF8"], check=True)
        log = os.path.join(self.folder, "log")
        self.process = self._as_user(
            [os.path.join(PG_BIN, "postgres"), "-D", self.data, "-p", str(self.port),
             "-c", "listen_addresses=127.0.0.1", "-c", f"unix_socket_directories={self.folder}",
             "-c", "max_connections=50"], log=log)
        deadline = time.time() + 30
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                ready = subprocess.run(
                    [os.path.join(PG_BIN, "pg_isready"), "-h", "127.0.0.1", "-p", str(self.port)],
                    capture_output=True)
                if ready.returncode == 0:
                    break
            except OSError:
                pass
            time.sleep(0.1)
        else:
            self.stop()
            raise RuntimeError("PostgreSQL did not start: " + open(log).read()[-2000:])
        self.created = 0

    def _as_user(self, command, check=False, log=None):
        if self.as_root:
            command = ["runuser", "-u", "nobody", "--"] + command
        if log is not None:
            out = open(log, "ab")
            return subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, cwd=self.folder)
        return subprocess.run(command, check=check, capture_output=True, cwd=self.folder)

    def new_database(self):
        """A fresh, empty database: its postgresql:// address."""
        self.created += 1
        name = f"board{self.created}"
        self._as_user([os.path.join(PG_BIN, "createdb"), "-h", "127.0.0.1", "-p", str(self.port),
                       "-U", "shardfield", name], check=True)
        return f"postgresql://shardfield@127.0.0.1:{self.port}/{name}"

    def query(self, address, sql):
        """Rows of a query, each a list of texts (psql's unaligned output)."""
        out = subprocess.run(["psql", address, "-At", "-F", "\t", "-c", sql], capture_output=True,
                             text=True, check=True).stdout
        return [line.split("\t") for line in out.splitlines() if line]

    def stop(self):
        if getattr(self, "process", None) and self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)  # a fast shutdown
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


started = []  # every server process started, ended when the tests end however they do


@atexit.register
def end_servers():
    for process in started:
        if process.poll() is None:
            process.kill()
            process.wait()


class Server:
    """shardfield-server as a process of its own on a free loopback port."""

    def __init__(self, program, database, args=(), port=None, fsize=None, prefix=()):
        self.prefix = list(prefix)  # a command the server is started under
        self.program = program
        self.database = database
        self.args = list(args)
        self.port = port or free_port()
        self.fsize = fsize
        self.process = None
        self.start()

    def start(self):
        command = self.prefix + [self.program, "--database", self.database,
                                 "--listen", f"127.0.0.1:{self.port}"]
        command += self.args

        def limit():
            if self.fsize is not None:
                import resource
                resource.setrlimit(resource.RLIMIT_FSIZE, (self.fsize, self.fsize))

        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, preexec_fn=limit)
        started.append(self.process)
        first = self.process.stdout.readline()
        if "the board is on" not in first:
            self.process.wait(10)
            raise RuntimeError(f"the server did not start: {first}{self.process.stderr.read()}")

    def kill(self):
        self.process.kill()
        self.process.wait()

    def stop(self, sig=signal.SIGTERM):
        """Stops it with sig; its status and what it printed."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        out, err = self.process.communicate(timeout=60)
        return self.process.returncode, out, err

    def request(self, method, path, body=None, timeout=120, headers=None):
        """(status, headers, body bytes) of one request on a fresh connection."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def get_json(self, path):
        status, headers, body = self.request("GET", path)
        return status, json.loads(body) if body else None

    def send(self, replay, name="ANN", timeout=120):
        """POST /api/runs: (status, answer as JSON, headers)."""
        from urllib.parse import quote
        status, headers, body = self.request("POST", "/api/runs?name=" + quote(name), replay,
                                             timeout=timeout)
        return status, json.loads(body) if body else None, headers


def make_run(run_maker, folder, seed, frames, style="crash"):
    """A run played by the tests' bot: its bytes and the games the game saw, each
    (first, last, score, level, ending)."""
    home = tempfile.mkdtemp(prefix="home-", dir=folder)
    path = os.path.join(folder, f"run-{seed}-{frames}-{style}.sfr")
    made = subprocess.run([run_maker, str(seed), str(frames), path, style], capture_output=True,
                          text=True, env={**os.environ, "HOME": home}, check=True)
    shutil.rmtree(home, ignore_errors=True)
    games = []
    for line in made.stdout.splitlines():
        first, last, score, level, ending = line.split()
        games.append((int(first), int(last), int(score), int(level), ending))
    with open(path, "rb") as f:
        return f.read(), games


def make_runs(run_maker, folder, seeds, frames, style="crash", jobs=6):
    """make_run for many seeds at once, `jobs` at a time: a dict seed -> (bytes, games)."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(jobs) as pool:
        return dict(zip(seeds, pool.map(lambda s: make_run(run_maker, folder, s, frames, style),
                                        seeds)))
