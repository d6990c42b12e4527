import os
import re
import socket
import subprocess
import sys
import threading

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

PASSWORD = "secret-7"
SETTINGS = """
[user admin]
[user nobody]
answer = 0
[user guest]
answer = 10
[channel 5]
drop-after = 50000
[channel 6]
refuse = 0x00001234
"""


@pytest.fixture(scope="session")
def include_dir():
    return os.environ["ZUDVRNET_INCLUDE"]


@pytest.fixture(scope="module")
def recorder(tmp_path_factory):
    """A zudvr-sim on a loopback address of its own: users admin (accepted),
    nobody (refused with answer 0) and guest (10); channel 5 cut after 50,000
    bytes, channel 6 refused with the recorder's code 0x1234."""
    settings = tmp_path_factory.mktemp("sim") / "recorder.conf"
    settings.write_text(SETTINGS)
    env = dict(os.environ, ZUDVR_SIM_PASSWORD=PASSWORD)
    sim = subprocess.Popen([os.environ["ZUDVR_SIM"], "--settings", str(settings), "--port", "0"], env=env,
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    lines = [sim.stdout.readline(), sim.stdout.readline()]
    media = re.search(r"recorder listening on ([\d.]+):(\d+)", lines[0])
    config = re.search(r"remote configuration on ([\d.]+):(\d+)", lines[1])
    assert media and config, lines
    yield {"host": media.group(1), "port": int(media.group(2)), "config_port": int(config.group(2))}
    sim.terminate()
    sim.wait(10)


@pytest.fixture
def dvr(recorder):
    import zudvrnet
    with zudvrnet.Device.open(recorder["host"], recorder["port"], "admin", PASSWORD) as device:
        yield device


@pytest.fixture
def cutting_server():
    """A TCP server on its own loopback address that reads a request, answers
    with a few bytes of a head and closes: every answer is cut short."""
    server = socket.socket()
    server.bind(("127.0.0.%d" % (100 + os.getpid() % 100), 0))
    server.listen(8)
    stop = threading.Event()

    def serve():
        server.settimeout(0.2)
        while not stop.is_set():
            try:
                connection, _ = server.accept()
            except OSError:
                continue
            with connection:
                connection.settimeout(2)
                try:
                    connection.recv(4096)
                    connection.sendall(b"\x10\x00")
                except OSError:
                    pass

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    yield server.getsockname()
    stop.set()
    thread.join()
    server.close()
