import os
import re
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

PASSWORD = "secret-7"


@pytest.fixture(scope="session")
def header_text():
    with open(os.environ["ZUDVRNET_HEADER"]) as f:
        return f.read()


@pytest.fixture(scope="module")
def recorder():
    """A zudvr-sim on a loopback address of its own, media and configuration ports up."""
    env = dict(os.environ, ZUDVR_SIM_PASSWORD=PASSWORD)
    sim = subprocess.Popen([os.environ["ZUDVR_SIM"], "--port", "0", "--user", "admin"], env=env,
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    lines = [sim.stdout.readline(), sim.stdout.readline()]
    media = re.search(r"recorder listening on ([\d.]+):(\d+)", lines[0])
    config = re.search(r"remote configuration on ([\d.]+):(\d+)", lines[1])
    assert media and config, lines
    yield {"host": media.group(1), "port": int(media.group(2)), "config_port": int(config.group(2))}
    sim.terminate()
    sim.wait(10)
