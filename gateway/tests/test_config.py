"""The command line and the configuration: help, version, --check-config
with every error on its line, and the minimal configuration as written."""
import subprocess

from conftest import GATEWAY, address

MINIMAL = """[rtsp]
listen = "127.0.0.1:8554"
[http]
listen = "127.0.0.1:8080"
token_env = "ZUDVR_GATEWAY_TOKEN"     # bearer token for writes (and for reads when read_token = true)
[mqtt]
broker = "127.0.0.1:1883"             # optional section
[[recorder]]
name = "lobby"
host = "127.0.0.5"
port = 5000
user = "admin"
password_env = "LOBBY_PASSWORD"
channels = [0, 1]
"""


def run(args, env=None):
    return subprocess.run([GATEWAY] + args, capture_output=True, text=True, timeout=30,
                          env=dict(env or {}, PATH="/usr/bin:/bin"))


def test_help_and_version():
    h = run(["--help"])
    assert h.returncode == 0 and "--config FILE" in h.stdout and "--shard I/N" in h.stdout
    v = run(["--version"])
    assert v.returncode == 0 and v.stdout.startswith("zudvr-gateway ")
    bad = run(["--frobnicate"])
    assert bad.returncode == 2 and "unknown option" in bad.stderr
    assert run([]).returncode == 2
    assert run(["--config", "x.toml", "--shard", "3/3"]).returncode == 2


def test_minimal_configuration_checks(tmp_path):
    f = tmp_path / "gateway.toml"
    f.write_text(MINIMAL)
    r = run(["--config", str(f), "--check-config"], env={"LOBBY_PASSWORD": "secret-pw"})
    assert r.returncode == 0, r.stderr
    assert "valid (1 recorders)" in r.stdout
    assert "secret-pw" not in r.stdout + r.stderr


ERRORS = [
    # (lines of the file, the line and a piece of the message expected)
    ('[http]\nlisten = "127.0.0.1"\n', 2, "HOST:PORT"),
    ('[http]\nlisten = "127.0.0.1:8080"\nlisten_typo = 1\n', 3, "unknown key 'listen_typo'"),
    ('[[recorder]]\nname = "a b"\nhost = "127.0.0.5"\npassword_env = "P"\n', 2, "'name' must be"),
    ('[[recorder]]\nname = "a"\nhost = "127.0.0.5"\nport = 70000\npassword_env = "P"\n', 4, "'port' must be"),
    ('[[recorder]]\nname = "a"\nhost = "127.0.0.5"\npassword = "hunter2"\n', 4, "may not stand in the file"),
    ('[[recorder]]\nname = "a"\nhost = "127.0.0.5"\npassword_env = "NOT_SET_ANYWHERE"\n', 4, "is not set"),
    ('[[recorder]]\nname = "a"\nhost = "127.0.0.5"\npassword_env = "P"\nchannels = [0, 17]\n', 5, "0 to 16"),
    ('[[recorder]]\nname = "a"\nhost = "127.0.0.5"\npassword_env = "P"\n'
     '[[recorder]]\nname = "a"\nhost = "127.0.0.6"\npassword_env = "P"\n', 6, "used twice"),
    ('[mqtt]\nbroker = "127.0.0.1:1883"\nprefix = "a/#"\n', 3, "'prefix'"),
    ('[rtsp]\nlinger_seconds = -1\n', 2, "'linger_seconds' must be an integer from 0 to 3600"),
    ('[rtsp]\nviewer_queue_bytes = 1000\n', 2, "'viewer_queue_bytes' must be"),
    ('[[webhook]]\nurl = "http://user:pw@127.0.0.1:9/"\n', 2, "credentials may not stand"),
    ('[http]\nlisten = "127.0.0.1:8080"\nread_token = true\n', 1, "'read_token' needs a token"),
    ('[http\nlisten = 1\n', 1, ""),  # a TOML syntax error, with its line
]


def test_every_error_has_its_line(tmp_path):
    for i, (text, line, message) in enumerate(ERRORS):
        f = tmp_path / f"bad{i}.toml"
        f.write_text(text)
        r = run(["--config", str(f), "--check-config"], env={"P": "x"})
        assert r.returncode == 1, (text, r.stdout, r.stderr)
        lines = [l for l in r.stderr.splitlines() if l.startswith(f"{f}:")]
        assert any(l.startswith(f"{f}:{line}:") and message in l for l in lines), (text, r.stderr)
        assert "hunter2" not in r.stderr


def test_all_errors_at_once(tmp_path):
    f = tmp_path / "many.toml"
    f.write_text('[http]\nlisten = "nope"\n[[recorder]]\nname = ""\nhost = "h"\nport = 0\n')
    r = run(["--config", str(f), "--check-config"])
    numbered = [l for l in r.stderr.splitlines() if l.startswith(f"{f}:")]
    assert r.returncode == 1 and len(numbered) >= 4, r.stderr
    assert {int(l.split(":")[1]) for l in numbered} >= {2, 4, 5, 6}


def test_a_configuration_error_stops_the_start(tmp_path):
    f = tmp_path / "bad.toml"
    f.write_text(f'[http]\nlisten = "{address(1)}:8080"\nthreads = 1\n')
    r = run(["--config", str(f)])
    assert r.returncode == 1 and f"{f}:3:" in r.stderr


def test_the_installed_example_checks(tmp_path):
    example = __import__("pathlib").Path(__file__).resolve().parents[2] / "deploy" / "gateway.example.toml"
    r = run(["--config", str(example), "--check-config", "--http-listen", "127.0.0.1:9"],
            env={"LOBBY_PASSWORD": "x", "ZUDVR_GATEWAY_TOKEN": "t"})
    assert r.returncode == 0, r.stderr
    assert run(["--config", str(example), "--http-listen", "nowhere"]).returncode == 2
