"""Events as their users see them: an alarm the recorder sent reaches
mosquitto_sub (decoded), a webhook receiver (after a failed first try) and
the event stream; a recorder lost and back; Home Assistant discovery, the
retained availability and the gateway's last will; commands over MQTT."""
import http.client
import http.server
import json
import signal
import socket
import threading

import pytest

from conftest import Gateway, Sim, address, recorder_toml, wait_for
from mqtt_watch import Broker, Watch

ALARM_PORT = 26880


class Receiver:
    """A webhook receiver that refuses the first post (500), then takes them."""

    def __init__(self, host):
        self.bodies, self.attempts = [], 0
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                n = int(self.headers.get("Content-Length", 0))
                body = self.rfile.read(n)
                outer.attempts += 1
                if outer.attempts == 1:
                    self.send_response(500)
                else:
                    outer.bodies.append((self.headers.get("Authorization"), json.loads(body)))
                    self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, 9090), Handler)
        self.url = f"http://{host}:9090/hook"

    def start(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class EventStream:
    def __init__(self, gw, query=""):
        self.events = []
        self.conn = http.client.HTTPConnection(gw.host, gw.http_port, timeout=60)
        self.conn.request("GET", "/api/events" + query)
        self.response = self.conn.getresponse()
        assert self.response.status == 200
        assert self.response.getheader("Content-Type").startswith("text/event-stream")
        # The stream's greeting comes after its subscription is made.
        assert self.response.readline().startswith(b": zudvr-gateway events")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        kind = None
        try:
            for raw in self.response:
                line = raw.decode().rstrip("\n")
                if line.startswith("event: "):
                    kind = line[7:]
                elif line.startswith("data: "):
                    self.events.append((kind, json.loads(line[6:])))
        except Exception:
            pass


def send_alarm(sim_host, to_host, payload):
    datagram = bytearray(128)
    datagram[0:4] = b"\x01\x00\x00\x00"
    datagram[4:8] = b"\x24\x43\x40\x03"
    datagram[24:24 + len(payload)] = payload
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((sim_host, 0))
        s.sendto(bytes(datagram), (to_host, ALARM_PORT))
        return s.getsockname()[1]


@pytest.fixture
def rig(tmp_path, started):
    broker = started(Broker(tmp_path, address(9)))
    sim = started(Sim(tmp_path, address(2)))
    receiver = started(Receiver(address(8)))
    head = (f'[rtsp]\nenabled = false\n[http]\nlisten = "{address(1)}:8080"\ntoken_env = "ZUDVR_GATEWAY_TOKEN"\n'
            f'[events]\nhealth_seconds = 1\nalarms = true\n[mqtt]\nbroker = "{broker.host}:1883"\nclient_id = "gw-test"\n'
            f'commands = true\n[[webhook]]\nurl = "{receiver.url}"\ntoken_env = "HOOK_TOKEN"\n')
    gw = started(Gateway(tmp_path, address(1), recorder_toml("lobby", sim.host, channels=(0, 1)), head=head,
                         env={"HOOK_TOKEN": "hook-secret"}))
    gw.wait_state("lobby", "online")
    return gw, sim, broker, receiver


def test_an_alarm_reaches_mqtt_webhooks_and_the_event_stream(rig):
    gw, sim, broker, receiver = rig
    watch = Watch(broker, "zudvr/#")
    stream = EventStream(gw, "?recorder=lobby")
    port = send_alarm(sim.host, gw.host, b"MOTION ch3")
    try:
        alarm = json.loads(watch.wait("zudvr/lobby/alarm"))
    except AssertionError:
        raise AssertionError(f"no alarm: {watch.messages}\n{gw.log()}")
    assert alarm["type"] == "alarm" and alarm["recorder"] == "lobby"
    assert alarm["sender"] == sim.host and alarm["senderPort"] == port
    assert alarm["head"] == "01000000" and alarm["mark"] == "24434003"
    assert bytes.fromhex(alarm["data"]).startswith(b"MOTION ch3")
    assert alarm["time"].endswith("Z")

    wait_for(lambda: receiver.bodies, 30, "the webhook")
    auth, posted = receiver.bodies[0]
    assert receiver.attempts == 2 and auth == "Bearer hook-secret"
    assert posted == alarm
    wait_for(lambda: [e for k, e in stream.events if k == "alarm"], 10, "the event stream")
    assert [e for k, e in stream.events if k == "alarm"][0] == alarm
    assert "event alarm recorder=lobby" in gw.log()
    watch.stop()


def test_availability_discovery_and_a_recorder_lost_and_back(rig):
    gw, sim, broker, receiver = rig
    watch = Watch(broker, "zudvr/#", "homeassistant/#")
    assert watch.wait("zudvr/lobby/availability") == b"online"  # retained
    assert watch.wait("zudvr/_gateway/gw-test/availability") == b"online"
    alarm = json.loads(watch.wait("homeassistant/binary_sensor/zudvr_lobby/alarm/config"))
    assert alarm["state_topic"] == "zudvr/lobby/alarm" and alarm["unique_id"] == "zudvr_lobby_alarm"
    assert {"topic": "zudvr/_gateway/gw-test/availability"} in alarm["availability"]
    camera = json.loads(watch.wait("homeassistant/camera/zudvr_lobby/ch1/config"))
    assert camera["topic"] == "zudvr/lobby/1/snapshot"

    sim.stop()
    lost = json.loads(watch.wait("zudvr/lobby/status", lambda p: b"recorder_unreachable" in p))
    assert lost["recorder"] == "lobby" and lost["result"].startswith("ERR_")
    watch.wait("zudvr/lobby/availability", lambda p: p == b"offline")
    assert gw.recorder("lobby")["state"] == "unreachable"
    sim.start()
    json.loads(watch.wait("zudvr/lobby/status", lambda p: b"recorder_back" in p, timeout=40))
    watch.wait("zudvr/lobby/availability", lambda p: p == b"online" and len(watch.find("zudvr/lobby/availability")) >= 3)
    r = gw.recorder("lobby")
    assert r["state"] == "online" and r["reconnects"] == 1
    watch.stop()


def test_commands_over_mqtt(rig):
    gw, sim, broker, receiver = rig
    watch = Watch(broker, "zudvr/lobby/result", "zudvr/lobby/1/snapshot")
    broker.publish("zudvr/lobby/command", json.dumps({"id": "s1", "action": "snapshot", "channel": 1}))
    result = json.loads(watch.wait("zudvr/lobby/result", lambda p: b'"s1"' in p))
    assert result["ok"] is True and result["result"] == "ZU_OK" and result["topic"] == "zudvr/lobby/1/snapshot"
    picture = watch.wait("zudvr/lobby/1/snapshot")
    status, _, http_picture = gw.request("GET", "/api/recorders/lobby/channels/1/snapshot")
    assert len(picture) == result["bytes"] == len(http_picture) > 0

    for command, ok in [({"id": "p1", "action": "ptz", "channel": 0, "word1": 5, "word2": 1}, True),
                        ({"id": "r1", "action": "reboot"}, True),
                        ({"id": "x1", "action": "selfdestruct"}, False),
                        ({"id": "c1", "action": "ptz", "channel": 9, "word1": 1, "word2": 1}, False),
                        ({"id": "c2", "action": "snapshot"}, False)]:
        broker.publish("zudvr/lobby/command", json.dumps(command))
        got = json.loads(watch.wait("zudvr/lobby/result", lambda p, i=command["id"]: f'"{i}"'.encode() in p))
        assert got["ok"] is ok, got
        if not ok:
            assert got["error"]
    broker.publish("zudvr/lobby/command", "not json")
    watch.wait("zudvr/lobby/result", lambda p: b"JSON object" in p)
    watch.stop()


def test_the_last_will_marks_a_lost_gateway_offline(rig):
    gw, sim, broker, receiver = rig
    watch = Watch(broker, "zudvr/_gateway/gw-test/availability")
    assert watch.wait("zudvr/_gateway/gw-test/availability") == b"online"
    gw.proc.send_signal(signal.SIGKILL)
    gw.proc.wait()
    gw.proc = None
    wait_for(lambda: watch.find("zudvr/_gateway/gw-test/availability", lambda p: p == b"offline"), 90,
             "the last will")
    watch.stop()
