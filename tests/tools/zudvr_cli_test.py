#!/usr/bin/env python3
"""zudvr as its users run it: against zudvr-sim on 127.0.0.1 (reached as
"localhost", so every command resolves a host name), with the help, the
exit codes, the password rules, JSON that parses and settings that
round-trip.

    zudvr_cli_test.py ZUDVR ZUDVR_SIM WORKDIR [EMULATOR...]

Under an emulator (Wine) the cases that need a terminal of this system are
skipped; Wine turns the interrupt signal into the console's Ctrl-C."""
import concurrent.futures
import fcntl
import json
import os
import pty
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ZUDVR, SIM, WORKDIR = sys.argv[1:4]
EMULATOR = sys.argv[4:]
PASSWORD = "s3cret-pw"
HOST = "localhost"
TIMEOUT = 120
F_SETPIPE_SZ = 1031  # fcntl's, Linux


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_all(calls):
    """run() for each (args, keyword arguments), side by side: a process start
    under an emulator is slow."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        return list(pool.map(lambda call: run(call[0], **call[1]), calls))


def run(args, password=None, stdin=None, env_extra=None, timeout=TIMEOUT, binary=False):
    """(exit code, stdout bytes, stderr text) of one zudvr run; binary: stdout
    as it came."""
    env = dict(os.environ)
    env.pop("ZUDVR_PASSWORD", None)
    if password is not None:
        env["ZUDVR_PASSWORD"] = password
    env.update(env_extra or {})
    p = subprocess.run(EMULATOR + [ZUDVR] + args, input=stdin, stdin=None if stdin is not None else subprocess.DEVNULL,
                       capture_output=True, env=env, cwd=WORKDIR, timeout=timeout)
    # Text written on Windows ends its lines with CR LF.
    return p.returncode, p.stdout if binary else p.stdout.replace(b"\r\n", b"\n"), p.stderr.decode(errors="replace").replace("\r\n", "\n")


def drain(leader):
    """What a terminal's leader side still holds, once its process has ended;
    closes it."""
    seen = b""
    try:
        while select.select([leader], [], [], 0.2)[0]:
            seen += os.read(leader, 4096)
    except OSError:
        pass
    os.close(leader)
    return seen


class Sim:
    """One zudvr-sim on 127.0.0.1: media on a port of its own, configuration
    on another."""

    def __init__(self, *extra):
        self.config_port = free_port()
        env = dict(os.environ, ZUDVR_SIM_PASSWORD=PASSWORD)
        self.proc = subprocess.Popen(
            EMULATOR + [SIM, "--address", "127.0.0.1", "--port", "0", "--config-port", str(self.config_port),
                        "--user", "admin", *extra],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=env, cwd=WORKDIR)
        self.port = None
        deadline = time.monotonic() + 60
        while self.port is None or not self.config_up:
            if time.monotonic() > deadline:
                raise RuntimeError("zudvr-sim did not come up")
            line = self.proc.stdout.readline().decode()
            if not line:
                raise RuntimeError("zudvr-sim ended")
            m = re.search(r"recorder listening on [\d.]+:(\d+)", line)
            if m:
                self.port = int(m.group(1))
            self.config_up = getattr(self, "config_up", False) or "remote configuration" in line

    def media(self):
        return ["--host", HOST, "--port", str(self.port), "--user", "admin"]

    def config(self):
        return ["--host", HOST, "--port", str(self.config_port), "--user", "admin"]

    def stop(self):
        # It runs until interrupted (under Wine the signal becomes a Ctrl-C).
        self.proc.send_signal(signal.SIGINT)
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def setUpModule():
    global sim, dropping, foreign, silent
    sim = Sim("--rate", "400000")
    dropping = Sim("--drop-after", "5000")
    foreign = Sim("--type", "151")
    settings = os.path.join(WORKDIR, "zudvr_cli_silent.ini")
    with open(settings, "w") as f:
        f.write("[channel 3]\nsilent = on\n")
    silent = Sim("--settings", settings)


def tearDownModule():
    for s in (sim, dropping, foreign, silent):
        s.stop()


def commands():
    """Every command and subcommand, from the help itself."""
    def subcommands(path):
        rc, out, _ = run(path + ["--help"])
        text = out.decode()
        if rc != 0 or "Subcommands:" not in text:
            return []
        block = text.split("\nSubcommands:\n", 1)[1].split("\n\n", 1)[0]
        return re.findall(r"(?m)^  ([a-z][a-z0-9-]*)(?: |$)", block)
    found, queue = [], [[]]
    while queue:
        path = queue.pop(0)
        for name in subcommands(path):
            found.append(path + [name])
            queue.append(path + [name])
    return found


class Help(unittest.TestCase):
    def test_every_command_has_help_and_version(self):
        rc, out, err = run(["--help"])
        self.assertEqual(rc, 0)
        self.assertIn("Exit status:", out.decode())
        cmds = commands()
        self.assertIn(["config", "get"], cmds)
        paths = [[]] + cmds
        helps = run_all([(p + ["--help"], {}) for p in paths])
        versions = run_all([(p + ["--version"], {}) for p in paths])
        for path, (rc, out, err), (vrc, vout, verr) in zip(paths, helps, versions):
            with self.subTest(command=" ".join(path)):
                self.assertEqual((rc, err), (0, ""))
                self.assertIn("Usage: zudvr " + " ".join(path), out.decode())
                self.assertEqual((vrc, verr), (0, ""))
                self.assertRegex(vout.decode(), r"^zudvr \d+\.\d+\.\d+\.\d+ \(library ")

    def test_config_help_says_no_credentials_go_on_the_wire(self):
        for path in (["config"], ["config", "get"], ["config", "set"]):
            rc, out, _ = run(path + ["--help"])
            self.assertIn("sends no credentials on the wire", " ".join(out.decode().split()))


class ExitCodes(unittest.TestCase):
    def test_each_failure_has_its_code_and_a_message_on_stderr(self):
        closed = ["--host", HOST, "--port", str(free_port()), "--user", "admin"]
        cases = [
            ("no command", [], None, 2),
            ("unknown command", ["frobnicate"], None, 2),
            ("unknown option", ["open", "--frob"] + sim.media(), PASSWORD, 2),
            ("port out of range", ["open", "--host", HOST, "--port", "70000", "--user", "admin"], PASSWORD, 2),
            ("missing host", ["open", "--port", "5000", "--user", "admin"], PASSWORD, 2),
            ("channel out of range", ["live", "--channel", "17", "--seconds", "1"] + sim.media(), PASSWORD, 2),
            ("channel twice", ["live", "--channel", "1", "--channel", "1", "--seconds", "1"] + sim.media(), PASSWORD, 2),
            ("stdout for two channels", ["live", "--channel", "1", "--channel", "2", "--out", "-"] + sim.media(),
             PASSWORD, 2),
            ("unknown function", ["config", "get", "ZU_SRDK_NoSuch"] + sim.config(), PASSWORD, 2),
            ("set function in get", ["config", "get", "ZU_SRDK_NET_SetEmailAttr"] + sim.config(), PASSWORD, 2),
            ("no listener", ["open"] + closed, PASSWORD, 3),
            ("config, no listener", ["config", "get", "ZU_SRDK_NET_GetEmailAttr"] + closed, PASSWORD, 3),
            ("wrong password", ["open"] + sim.media(), "wrong", 4),
            ("recorder of another type", ["open"] + foreign.media(), PASSWORD, 5),
            ("stream lost", ["live", "--channel", "0", "--seconds", "20"] + dropping.media(), PASSWORD, 6),
        ]
        outcomes = run_all([(args, {"password": password}) for _, args, password, _ in cases])
        for (name, args, password, code), (rc, out, err) in zip(cases, outcomes):
            with self.subTest(name):
                self.assertEqual(rc, code, err)
                self.assertRegex(err, r"\S")
                self.assertNotIn(PASSWORD, err + out.decode(errors="replace"))
                if code == 6:
                    self.assertIn("stream lost", err)

    def test_success(self):
        rc, out, err = run(["open"] + sim.media(), password=PASSWORD)
        self.assertEqual(rc, 0, err)
        self.assertIn("password answer 9", out.decode())


class Passwords(unittest.TestCase):
    def test_sources_in_order_and_never_printed(self):
        cases = [
            ("environment", [], PASSWORD, None, 0),
            ("option over environment", ["--password", PASSWORD], "wrong", None, 0),
            ("standard input", [], None, (PASSWORD + "\n").encode(), 0),
            ("empty standard input", [], None, b"\n", 2),
            ("no standard input", [], None, b"", 2),
            ("empty environment, then standard input", [], "", (PASSWORD + "\n").encode(), 0),
            ("explicit empty password is sent", ["--password", ""], PASSWORD, None, 4),
        ]
        outcomes = run_all([(["open"] + sim.media() + extra, {"password": env_password, "stdin": stdin})
                            for _, extra, env_password, stdin, _ in cases])
        for (name, extra, env_password, stdin, code), (rc, out, err) in zip(cases, outcomes):
            with self.subTest(name):
                self.assertEqual(rc, code, err)
                self.assertNotIn(PASSWORD, err + out.decode())

    def test_config_asks_for_the_password_too(self):
        rc, _, err = run(["config", "get", "ZU_SRDK_NET_GetEmailAttr"] + sim.config(), stdin=b"")
        self.assertEqual(rc, 2)
        self.assertIn("no password", err)

    @unittest.skipIf(EMULATOR, "needs a terminal of this system")
    def test_prompt_on_a_terminal_without_echo(self):
        leader, follower = pty.openpty()
        env = dict(os.environ)
        env.pop("ZUDVR_PASSWORD", None)
        p = subprocess.Popen([ZUDVR, "open"] + sim.media(), stdin=follower, stdout=subprocess.PIPE,
                             stderr=follower, env=env, cwd=WORKDIR)
        os.close(follower)
        seen = b""
        while b"password for admin@" not in seen:
            ready, _, _ = select.select([leader], [], [], 30)
            self.assertTrue(ready, seen)
            seen += os.read(leader, 1024)
        # Echo is off before the prompt appears.
        self.assertFalse(termios.tcgetattr(leader)[3] & termios.ECHO)
        os.write(leader, (PASSWORD + "\n").encode())
        out, _ = p.communicate(timeout=TIMEOUT)
        seen += drain(leader)
        self.assertEqual(p.returncode, 0)
        self.assertNotIn(PASSWORD.encode(), seen)
        self.assertIn(b"password answer 9", out)


class Json(unittest.TestCase):
    def parse(self, args, code=0, password=PASSWORD):
        rc, out, err = run(args + ["--json"], password=password)
        self.assertEqual(rc, code, err)
        return json.loads(out.decode())

    def test_every_json_output_parses_with_numbers_as_numbers(self):
        opened = self.parse(["open"] + sim.media())
        self.assertEqual(opened["passwordAnswer"], 9)
        self.assertIsInstance(opened["deviceType"], int)
        self.assertRegex(self.parse(["version"])["library"], r"^\d+\.\d+\.\d+\.\d+$")
        # Relative: on Windows a leading / reads as an option.
        self.assertRegex(self.parse(["md5", os.path.relpath(ZUDVR, WORKDIR)])["md5"], r"^[0-9a-f]{32}$")
        functions = self.parse(["config", "list"])
        self.assertGreater(len(functions), 80)
        for f in functions:
            self.assertTrue(f["size"] is None or isinstance(f["size"], int), f)
        got = self.parse(["config", "get", "ZU_SRDK_NET_GetEmailAttr"] + sim.config())
        self.assertEqual((got["result"], got["resultName"], got["size"]), (0, "ZU_OK", 3376))
        live = self.parse(["live", "--channel", "3", "--channel", "4", "--seconds", "1"] + sim.media())
        self.assertEqual([c["channel"] for c in live["channels"]], [3, 4])
        for c in live["channels"]:
            self.assertGreater(c["bytes"], 0)
            self.assertIs(c["lost"], False)
        lost = self.parse(["live", "--channel", "0", "--seconds", "20"] + dropping.media(), code=6)
        self.assertIs(lost["channels"][0]["lost"], True)

    def test_the_librarys_own_lines_stay_off_standard_output(self):
        closed = ["--host", HOST, "--port", str(free_port()), "--user", "admin"]
        rc, out, err = run(["config", "get", "ZU_SRDK_NET_GetEmailAttr", "--json"] + closed, password=PASSWORD)
        self.assertEqual(rc, 3)
        self.assertIn("Connect error", err)  # what the library printed
        failed = json.loads(out.decode())
        self.assertEqual(failed["result"], -1)
        self.assertIsNone(failed["resultName"])

    def test_json_parses_with_the_json_tool(self):
        rc, out, _ = run(["config", "list", "--json"])
        checked = subprocess.run([sys.executable, "-m", "json.tool"], input=out, capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stderr)


class ConfigRoundTrip(unittest.TestCase):
    def test_set_file_then_get_out_gives_the_same_bytes(self):
        sizes = {f["name"]: f["size"] for f in json.loads(run(["config", "list", "--json"])[1])}
        cases = [  # set, get, entries, extra get options
            ("ZU_SRDK_NET_SetEmailAttr", "ZU_SRDK_NET_GetEmailAttr", 1, []),
            ("ZU_SRDK_MEDIA_SetAudioAttr", "ZU_SRDK_MEDIA_GetAudioAttr", 3, ["--count", "3"]),
        ]
        for set_name, get_name, entries, get_extra in cases:
            with self.subTest(set_name):
                blob = bytes((i * 7 + 3) & 0xFF for i in range(sizes[set_name] * entries))
                with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
                    src, back, again = (os.path.join(d, n) for n in ("src", "back", "again"))
                    with open(src, "wb") as f:
                        f.write(blob)
                    rc, _, err = run(["config", "set", set_name, "--file", src] + sim.config(), password=PASSWORD)
                    self.assertEqual(rc, 0, err)
                    rc, _, err = run(["config", "get", get_name, "--out", back] + get_extra + sim.config(),
                                     password=PASSWORD)
                    self.assertEqual(rc, 0, err)
                    with open(back, "rb") as f:
                        self.assertEqual(f.read(), blob)
                    # What get wrote, set takes unchanged.
                    rc, _, err = run(["config", "set", set_name, "--file", back] + sim.config(), password=PASSWORD)
                    self.assertEqual(rc, 0, err)
                    rc, _, err = run(["config", "get", get_name, "--out", again] + get_extra + sim.config(),
                                     password=PASSWORD)
                    with open(again, "rb") as f:
                        self.assertEqual(f.read(), blob)


class Live(unittest.TestCase):
    def test_one_naming_rule_and_standard_output(self):
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            for channels in ([5], [6, 7]):
                stem = os.path.join(d, "clip%d" % len(channels))
                args = ["live", "--seconds", "1", "--out", stem, "--json"] + sim.media()
                for ch in channels:
                    args += ["--channel", str(ch)]
                rc, out, err = run(args, password=PASSWORD)
                self.assertEqual(rc, 0, err)
                summary = json.loads(out.decode())
                for c in summary["channels"]:
                    name = "%s.ch%d" % (stem, c["channel"])
                    self.assertEqual(os.path.basename(c["file"]), os.path.basename(name))
                    self.assertEqual(os.path.getsize(name), c["bytes"])
        rc, out, err = run(["live", "--channel", "2", "--seconds", "1", "--out", "-"] + sim.media(), password=PASSWORD)
        self.assertEqual(rc, 0, err)
        counted = int(re.search(r"channel 2: (\d+) bytes", err).group(1))
        self.assertEqual(len(out), counted)
        self.assertGreater(counted, 0)

    def test_interrupt_stops_cleanly_with_the_summary(self):
        env = dict(os.environ, ZUDVR_PASSWORD=PASSWORD)
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            stem = os.path.join(d, "clip")
            p = subprocess.Popen(EMULATOR + [ZUDVR, "live", "--channel", "1", "--out", stem] + sim.media(),
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env,
                                 cwd=WORKDIR)
            # Interrupted once bytes arrive; the wait is for that, with a limit.
            deadline = time.monotonic() + 30
            while not (os.path.exists(stem + ".ch1") and os.path.getsize(stem + ".ch1") > 0):
                self.assertLess(time.monotonic(), deadline)
                self.assertIsNone(p.poll())
                time.sleep(0.02)
            p.send_signal(signal.SIGINT)
            out, err = p.communicate(timeout=30)
        self.assertEqual(p.returncode, 0, err)
        self.assertRegex(out.decode(), r"channel 1: [1-9]\d* bytes")
        self.assertIn("stopped by an interrupt", out.decode())

    @unittest.skipIf(EMULATOR, "needs a terminal of this system")
    def test_status_line_on_a_terminal(self):
        leader, follower = pty.openpty()
        env = dict(os.environ, ZUDVR_PASSWORD=PASSWORD)
        p = subprocess.Popen([ZUDVR, "live", "--channel", "1", "--channel", "2", "--seconds", "2"] + sim.media(),
                             stdout=subprocess.PIPE, stderr=follower, stdin=subprocess.DEVNULL, env=env, cwd=WORKDIR)
        os.close(follower)
        out, _ = p.communicate(timeout=TIMEOUT)
        seen = drain(leader)
        self.assertEqual(p.returncode, 0)
        self.assertRegex(seen.decode(), r"\rch1 [\d.]+ [KM]?i?B [\d.]+ [KM]?i?B/s  ch2 ")
        self.assertNotIn(b"\r", out)



class OutputRules(unittest.TestCase):
    """Results alone on standard output, one line (or one JSON document);
    notes on standard error, gone with --quiet."""

    def test_every_device_command_prints_its_result_alone(self):
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            picture, block = os.path.join(d, "p.jpg"), os.path.join(d, "b.bin")
            cases = [
                ["time", "get"], ["time", "set", "--at", "2026-12-24 10:00:00"], ["colour", "get"],
                ["calendar", "--month", "2026-11"], ["ptz", "--channel", "1", "--word1", "2"],
                ["snapshot", "--channel", "1", "--out", picture], ["config-block", "get", "--out", block],
                ["search", "--date", "2026-12-24", "--channel", "1", "--raw"], ["shutdown"],
            ]
            calls = []
            for args in cases:
                for extra in ([], ["--json"], ["--quiet"]):
                    calls.append((args + sim.media() + extra, {"password": PASSWORD}))
            outcomes = run_all(calls)
        for (args, _), (rc, out, err) in zip(calls, outcomes):
            with self.subTest(" ".join(args)):
                self.assertEqual(rc, 0, err)
                lines = out.decode().splitlines()
                if "--json" in args:
                    self.assertEqual(json.loads(out.decode())["result"], 0)
                elif args[0] != "search":
                    self.assertEqual(len(lines), 1, out)
                self.assertNotIn("device type", out.decode())
                if "--quiet" in args:
                    self.assertEqual(err, "")

    def test_out_dash_is_standard_output_for_every_command_that_writes_data(self):
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            cases = [
                ["download", "--sim", "ch02_20261224_020000.264"],
                ["replay", "--sim", "--channel", "2", "--date", "2026-12-24", "--from", "02:00:00", "--to", "02:00:20"],
                ["snapshot", "--sim", "--channel", "2"],
                ["config", "get", "ZU_SRDK_NET_GetEmailAttr", "--sim"],
            ]
            for args in cases:
                with self.subTest(args[0]):
                    ref = os.path.join(d, args[0] + ".ref")
                    rc, _, err = run(args + ["--out", ref])
                    self.assertEqual(rc, 0, err)
                    rc, out, err = run(args + ["--out", "-"], binary=True)
                    self.assertEqual(rc, 0, err)
                    with open(ref, "rb") as f:
                        self.assertEqual(out, f.read())
                    self.assertFalse(os.path.exists(os.path.join(WORKDIR, "-")))
                    rc, out, err = run(args + ["--out", "-", "--json"])
                    self.assertEqual((rc, out), (2, b""))
                    self.assertIn("--json cannot share it", err)

    @unittest.skipIf(EMULATOR, "a pipe closed under the reader is this system's")
    def test_a_reader_that_closes_the_pipe_ends_the_command_quietly(self):
        for args in (["live", "--sim", "--channel", "0"],
                     ["replay", "--sim", "--channel", "0", "--date", "2026-12-24", "--from", "00:00:00",
                      "--to", "00:30:00"]):
            with self.subTest(args[0]):
                # A pipe of one page, so the writer meets the closed end
                # while it still has bytes to write.
                reader, writer = os.pipe()
                fcntl.fcntl(writer, F_SETPIPE_SZ, 4096)
                p = subprocess.Popen([ZUDVR] + args + ["--out", "-"], stdout=writer, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, cwd=WORKDIR)
                os.close(writer)
                with os.fdopen(reader, "rb") as f:
                    self.assertEqual(len(f.read(1000)), 1000)
                err = p.stderr.read().decode()
                p.stderr.close()
                self.assertEqual(p.wait(timeout=TIMEOUT), 0, err)
                self.assertEqual(err, "")

    def test_a_silent_channel_is_lost_in_code_json_and_message(self):
        rc, out, err = run(["live", "--channel", "3", "--seconds", "1", "--json"] + silent.media(), password=PASSWORD)
        self.assertEqual(rc, 6, err)
        channel = json.loads(out.decode())["channels"][0]
        self.assertEqual((channel["bytes"], channel["lost"], channel["reason"]), (0, True, "no data"))
        self.assertIn("channel 3: no data arrived", err)


class CommandLineErrors(unittest.TestCase):
    def test_misspellings_get_a_suggestion_and_every_message_its_prefix(self):
        cases = [  # arguments, what standard error says
            (["bogus"], "'bogus' is not a command of zudvr"),
            (["donwload"], "did you mean 'download'?"),
            (["config", "gte"], "did you mean 'get'?"),
            (["open", "--hots", "h"], "unknown option --hots; did you mean --host?"),
            (["search", "--sim", "--date", "2026-12-24", "--chanel", "1"], "did you mean --channel?"),
            (["open"], "--host and --user are needed (or --sim"),
            (["open", "--host", HOST, "--port", "70000", "--user", "a"], "--port"),
        ]
        outcomes = run_all([(args, {"password": PASSWORD}) for args, _ in cases])
        for (args, said), (rc, out, err) in zip(cases, outcomes):
            with self.subTest(" ".join(args)):
                self.assertEqual((rc, out), (2, b""))
                self.assertTrue(err.startswith("zudvr: "), err)
                self.assertIn(said, err)
                if args != ["open"]:
                    self.assertIn("--help'.", err)

    def test_the_media_port_defaults_to_5000(self):
        rc, out, _ = run(["open", "--help"])
        self.assertRegex(out.decode(), r"--port INT:INT in \[1 - 65535\]=5000\s")

    def test_a_closed_configuration_port_is_named_a_connection_failure(self):
        port = free_port()
        rc, out, err = run(["config", "get", "ZU_SRDK_NET_GetEmailAttr", "--host", HOST, "--port", str(port),
                            "--user", "admin"], password=PASSWORD)
        self.assertEqual(rc, 3, err)
        self.assertIn("no connection to 127.0.0.1:%d" % port, err)
        self.assertNotIn("recorder's own answer", err)


class Downloads(unittest.TestCase):
    def test_a_failed_download_leaves_no_file(self):
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            target = os.path.join(d, "clip.264")
            rc, out, err = run(["download", "--sim", "nosuch.264", "--out", target])
            self.assertEqual(rc, 5, err)
            self.assertEqual(os.listdir(d), [])

    def test_create_dirs_and_continue(self):
        name = "ch01_20261224_010000.264"
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            nested = os.path.join(d, "a", "b", "clip.264")
            rc, _, err = run(["download", "--sim", name, "--out", nested])
            self.assertEqual(rc, 1)
            self.assertIn("--create-dirs", err)
            rc, out, err = run(["download", "--sim", name, "--out", nested, "--create-dirs"])
            self.assertEqual(rc, 0, err)
            with open(nested, "rb") as f:
                whole = f.read()
            resumed = os.path.join(d, "resumed.264")
            with open(resumed + ".part", "wb") as f:
                f.write(whole[:1000])
            rc, out, err = run(["download", "--sim", name, "--out", resumed, "--continue"])
            self.assertEqual(rc, 0, err)
            self.assertIn("going on from the 1000 bytes", err)
            self.assertIn("every byte as the recorder sent it", out.decode())
            with open(resumed, "rb") as f:
                self.assertEqual(f.read(), whole)
            self.assertFalse(os.path.exists(resumed + ".part"))

    def test_a_whole_day_of_a_channel_with_one_progress_line(self):
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            day = os.path.join(d, "day")
            rc, out, err = run(["download", "--sim", "--date", "2026-12-24", "--channel", "3", "--out", day, "--json"])
            self.assertEqual(rc, 0, err)
            got = json.loads(out.decode())
            self.assertEqual(len(got["files"]), 6)
            for f in got["files"]:
                self.assertTrue(f["complete"], f)
                self.assertEqual(os.path.getsize(f["file"]), f["bytes"])
            self.assertEqual(sorted(os.listdir(day)), sorted(f["name"] for f in got["files"]))
            # Standard error is no terminal: plain lines, all of one progress.
            progress = [line for line in err.splitlines() if not line.startswith("zudvr:")]
            self.assertTrue(progress)
            self.assertNotIn("\r", err)
            for line in progress:
                self.assertRegex(line, r"^channel 3 2026-12-24 \(file \d of 6\): \d+ of \d+ bytes")

    @unittest.skipIf(EMULATOR, "needs a terminal of this system")
    def test_progress_is_a_bar_on_a_terminal(self):
        leader, follower = pty.openpty()
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            p = subprocess.Popen([ZUDVR, "download", "--sim", "ch00_20261224_000000.264", "--out",
                                  os.path.join(d, "x")], stdout=subprocess.PIPE, stderr=follower,
                                 stdin=subprocess.DEVNULL, cwd=WORKDIR)
            os.close(follower)
            out, _ = p.communicate(timeout=TIMEOUT)
        seen = drain(leader)
        self.assertEqual(p.returncode, 0)
        self.assertRegex(seen.decode(), r"\r\S+ \[#+\.*\] \d+ of \d+ bytes")


class Lan(unittest.TestCase):
    def test_an_alarm_watch_prints_one_json_line_per_alarm_until_interrupted(self):
        p = subprocess.Popen(EMULATOR + [ZUDVR, "alarms", "--sim", "--json"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, cwd=WORKDIR)
        lines = [json.loads(p.stdout.readline()) for _ in range(3)]
        p.send_signal(signal.SIGINT)
        rest, err = p.communicate(timeout=TIMEOUT)
        self.assertEqual(p.returncode, 0, err)
        for alarm in lines + [json.loads(line) for line in rest.decode().splitlines()]:
            self.assertEqual(alarm["mark"], "0x03404324")
            self.assertRegex(alarm["address"], r"^\d+\.\d+\.\d+\.\d+$")
            self.assertEqual(alarm["length"] * 2, len(alarm["data"]))

    def test_discover_without_an_answer_says_so(self):
        rc, out, err = run(["discover", "--seconds", "0.5"])
        self.assertEqual((rc, out), (0, b""), err)
        self.assertIn("no recorder answered", err)


class DiagnosticsLog(unittest.TestCase):
    """The library's monthly log of stream starts: beside the executable
    unless ZUDVRNET_LOG or the settings file names a folder or "off"."""

    def test_the_environment_and_the_settings_file_move_it_or_turn_it_off(self):
        with tempfile.TemporaryDirectory(dir=WORKDIR) as d:
            by_env, by_file, by_home = (os.path.join(d, n) for n in ("env", "file", "home"))
            for folder in (by_env, by_file, by_home):
                os.mkdir(folder)
            settings = os.path.join(d, "named.conf")
            with open(settings, "w") as f:
                f.write("# zudvrnet\nlog = %s\n" % by_file)
            home_settings = os.path.join(d, "xdg", "zudvrnet", "zudvrnet.conf")
            os.makedirs(os.path.dirname(home_settings))
            with open(home_settings, "w") as f:
                f.write("log = %s\n" % by_home)
            cases = [  # environment, the folder that gets the entry
                ({"ZUDVRNET_LOG": by_env, "ZUDVRNET_SETTINGS": settings}, by_env),
                ({"ZUDVRNET_SETTINGS": settings}, by_file),
                ({"ZUDVRNET_LOG": "off", "ZUDVRNET_SETTINGS": settings}, None),
            ]
            if not EMULATOR:
                cases.append(({"XDG_CONFIG_HOME": os.path.join(d, "xdg")}, by_home))
            for env, folder in cases:
                with self.subTest(env=env):
                    rc, _, err = run(["live", "--sim", "--channel", "0", "--seconds", "0.2"],
                                     env_extra=dict({"ZUDVRNET_LOG": "", "ZUDVRNET_SETTINGS": ""}, **env))
                    self.assertEqual(rc, 0, err)
                    for place in (by_env, by_file, by_home):
                        logs = os.listdir(place)
                        if place != folder:
                            self.assertEqual(logs, [])
                            continue
                        self.assertEqual(len(logs), 1)
                        self.assertRegex(logs[0], r"^Dvrlog_\d{6}\.txt$")
                        with open(os.path.join(place, logs[0])) as f:
                            self.assertIn("Start a av realtime successed", f.read())
                        os.remove(os.path.join(place, logs[0]))


COMPLETION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "zudvr", "zudvr.bash")


@unittest.skipIf(EMULATOR, "bash completion is for the tool of this system")
class Completion(unittest.TestCase):
    def complete(self, *words):
        script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zudvr; '
                  'printf "%s\\n" "${COMPREPLY[@]}"')
        p = subprocess.run(["bash", "-c", script, "bash", COMPLETION, ZUDVR] + list(words), capture_output=True,
                           text=True, timeout=TIMEOUT)
        self.assertEqual(p.stderr, "")
        return [w for w in p.stdout.split("\n") if w]

    def test_commands_options_and_values(self):
        cases = [
            (("",), {"open", "live", "config", "version"}, set()),
            (("config", ""), {"list", "get", "set"}, {"open"}),
            (("open", "--h"), {"--host", "--help"}, {"--port"}),
            (("live", "--channel", ""), {str(n) for n in range(17)}, set()),
            (("live", "--channel", "1", "--s"), {"--seconds", "--sim"}, {"--host"}),
            (("config", "get", "ZU_SRDK_NET_GetE"), {"ZU_SRDK_NET_GetEmailAttr"}, set()),
            (("config", "set", "--host", "h", "ZU_SRDK_NET_"), {"ZU_SRDK_NET_SetEmailAttr"},
             {"ZU_SRDK_NET_GetEmailAttr"}),
            (("config", "get", "ZU_SRDK_NET_GetEmailAttr", "--o"), {"--out"}, set()),
        ]
        for words, present, absent in cases:
            with self.subTest(" ".join(words)):
                got = set(self.complete(*words))
                self.assertLessEqual(present, got)
                self.assertFalse(absent & got)


@unittest.skipUnless(os.environ.get("ZUDVR_MAN_DIR"), "no manual pages in this build")
class ManPage(unittest.TestCase):
    def test_every_command_and_the_exit_status_are_in_the_manual(self):
        with open(os.path.join(os.environ["ZUDVR_MAN_DIR"], "zudvr.1")) as f:
            page = f.read()
        for path in commands():
            self.assertIn('.SS "zudvr %s"' % " ".join(path), page)
        for part in ("Exit status", "lost stream", ".SH ENVIRONMENT", "ZUDVR_PASSWORD", "no credentials"):
            self.assertIn(part, page)
        with open(os.path.join(os.environ["ZUDVR_MAN_DIR"], "zudvr-sim.1")) as f:
            self.assertIn(".SH NAME", f.read())

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
