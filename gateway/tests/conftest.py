"""Fixtures of the gateway's tests: zudvr-sim recorders, the gateway as a
user starts it, and the loopback addresses of this test file alone (each
ctest entry gets its own /16 of 127.0.0.0/8, so the files run in parallel)."""
import http.client
import json
import os
import signal
import socket
import subprocess
import time

import pytest

GATEWAY = os.environ.get("ZUGW_GATEWAY", "zudvr-gateway")
SIM = os.environ.get("ZUGW_SIM", "zudvr-sim")
NET = os.environ.get("ZUGW_NET", "127.77")  # the first two parts of every address
PASSWORD = "sim-pass-7"
TOKEN = "test-token-0123456789"


def address(n):
    """The n-th address of this file's network (1 .. 65000)."""
    return f"{NET}.{n // 250}.{n % 250 + 2}"


def wait_for(condition, timeout=20.0, what="condition"):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def port_open(host, port):
    try:
        with socket.create_connection((host, port), timeout=0.5):
            return True
    except OSError:
        return False


class Sim:
    """A zudvr-sim recorder on an address of its own (media port 5000,
    remote configuration on 8000)."""

    def __init__(self, tmp, host, args=()):
        self.host, self.port, self.args = host, 5000, list(args)
        self.log = tmp / f"sim-{host}.log"
        self.requests = tmp / f"sim-{host}.jsonl"
        self.proc = None

    def start(self):
        env = dict(os.environ, ZUDVR_SIM_PASSWORD=PASSWORD)
        self.proc = subprocess.Popen(
            [SIM, "--address", self.host, "--port", str(self.port), "--user", "admin", "--log", str(self.requests)]
            + self.args, stdout=open(self.log, "ab"), stderr=subprocess.STDOUT, env=env)
        wait_for(lambda: port_open(self.host, self.port) and port_open(self.host, 8000), what="zudvr-sim")
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=20)
        self.proc = None

    def request_lines(self):
        if not self.requests.exists():
            return []
        return [json.loads(line) for line in self.requests.read_text().splitlines() if line.strip()]


def recorder_toml(name, host, channels=(0, 1), extra=""):
    return (f'[[recorder]]\nname = "{name}"\nhost = "{host}"\nport = 5000\nuser = "admin"\n'
            f'password_env = "SIM_PASSWORD"\nchannels = {list(channels)}\n{extra}\n')


class Gateway:
    """zudvr-gateway started as a user starts it: a TOML file, the secrets in
    the environment, one log line per event on standard error."""

    def __init__(self, tmp, host, config_tail, head=None, args=(), token=TOKEN, env=None, name="gw"):
        self.host, self.http_port = host, 8080
        self.config = tmp / f"{name}.toml"
        self.stderr = tmp / f"{name}.log"
        if head is None:
            head = (f'[rtsp]\nlisten = "{host}:8554"\nenabled = false\n'
                    f'[http]\nlisten = "{host}:8080"\ntoken_env = "ZUDVR_GATEWAY_TOKEN"\n'
                    f'[events]\nhealth_seconds = 1\nalarms = false\n')
        # The alarm port is one per host: only tests that say "alarms = true"
        # take it.
        if "alarms =" not in head:
            head = (head.replace("[events]\n", "[events]\nalarms = false\n", 1) if "[events]\n" in head
                    else head + "[events]\nalarms = false\n")
        self.config.write_text(head + config_tail)
        self.env = dict(os.environ, SIM_PASSWORD=PASSWORD, **(env or {}))
        if token is not None:
            self.env["ZUDVR_GATEWAY_TOKEN"] = token
        self.args = list(args)
        self.proc = None

    def start(self, wait=True):
        self.proc = subprocess.Popen([GATEWAY, "--config", str(self.config)] + self.args,
                                     stdout=subprocess.DEVNULL, stderr=open(self.stderr, "ab"), env=self.env)
        if wait:
            wait_for(lambda: self.proc.poll() is not None or port_open(self.host, self.http_port), what="the gateway")
            assert self.proc.poll() is None, self.log()
        return self

    def log(self):
        return self.stderr.read_text() if self.stderr.exists() else ""

    def stop(self):
        """SIGTERM: a clean stop, exit code 0."""
        if not self.proc:
            return None
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            rc = self.proc.wait(timeout=40)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the gateway did not stop within 40 s\n" + self.log())
        self.proc = None
        return rc

    def request(self, method, path, body=None, headers=None, token=None, timeout=60):
        c = http.client.HTTPConnection(self.host, self.http_port, timeout=timeout)
        h = dict(headers or {})
        if token:
            h["Authorization"] = "Bearer " + token
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
            h.setdefault("Content-Type", "application/json")
        c.request(method, path, body=body, headers=h)
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, dict((k.lower(), v) for k, v in r.getheaders()), data

    def get_json(self, path, token=None):
        status, headers, data = self.request("GET", path, token=token)
        assert headers.get("content-type", "").startswith("application/json"), (status, data[:200])
        return status, json.loads(data)

    def recorder(self, name):
        status, body = self.get_json(f"/api/recorders/{name}")
        assert status == 200, body
        return body

    def wait_state(self, name, state, timeout=30):
        return wait_for(lambda: self.recorder(name)["state"] == state, timeout, f"{name} {state}")


@pytest.fixture
def started():
    """Starts what a test asks for and stops all of it afterwards (gateways
    first, each checked to stop cleanly)."""
    items = []

    def start(item, **kw):
        items.append(item)
        return item.start(**kw)

    yield start
    failures = []
    for item in reversed(items):
        if isinstance(item, Gateway) and item.proc:
            rc = item.stop()
            if rc != 0:
                failures.append(f"gateway exit code {rc}\n{item.log()}")
        elif hasattr(item, "stop"):
            item.stop()
    assert not failures, "\n".join(failures)
