"""Bad HTTP input, as a client sends it: each gets its status and a JSON
error (with the library's result name where a call failed), and the
gateway keeps serving."""
import json
import socket
import time

import pytest

from conftest import TOKEN, Gateway, Sim, address, recorder_toml, wait_for


@pytest.fixture
def gateway(tmp_path, started):
    sim = started(Sim(tmp_path, address(2)))
    gw = started(Gateway(tmp_path, address(1),
                         recorder_toml("lobby", sim.host) + recorder_toml("gone", address(3), channels=(0,))))
    gw.wait_state("lobby", "online")
    gw.wait_state("gone", "unreachable")
    return gw


BIG = "x" * (2 << 20)

CASES = [
    # method, path, body, token, status, error word, result name (None: no library call)
    ("GET", "/api/recorders/nobody", None, None, 404, "not_found", None),
    ("GET", "/api/recorders/lobby/recordings?day=2026-13-01", None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/recordings?day=yesterday", None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/recordings?day=2026-02-30", None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/recordings?day=2026-12-24&channel=99", None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/recordings?day=" + "9" * 300, None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/channels/7/snapshot", None, None, 404, "not_found", None),
    # A name never reaches a path: a slash is no route, other names must be
    # as recorders write them.
    ("GET", "/api/recorders/lobby/recordings/..%2F..%2Fetc%2Fpasswd", None, None, 404, "not_found", None),
    ("GET", "/api/recorders/lobby/recordings/..", None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/recordings/a%20b%3B.264", None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/recordings/ch01.264?format=avi", None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/channels/0/record?from=2026-12-24T10:00:00&to=2026-12-25T10:00:00", None, None,
     400, "bad_request", None),
    ("GET", "/api/recorders/lobby/channels/0/record?from=2026-12-24T10:00:00Z&to=2026-12-24T11:00:00", None, None,
     400, "bad_request", None),
    ("GET", "/api/recorders/lobby/config/ZU_SRDK_NO_SuchThing", None, None, 404, "not_found", None),
    ("GET", "/api/recorders/lobby/config/ZU_SRDK_GUI_SetAttr", None, None, 405, "method_not_allowed", None),
    ("GET", "/api/recorders/lobby/config/ZU_SRDK_MEDIA_GetAudioAttr?count=5000", None, None, 400, "bad_request", None),
    ("GET", "/api/recorders/lobby/calendar?month=2026-1", None, None, 400, "bad_request", None),
    ("GET", "/api/nothing/here", None, None, 404, "not_found", None),
    ("GET", "/api/recorders/gone/time", None, None, 504, "recorder_timeout", "ERR_CONNECT"),
    ("PUT", "/api/recorders/lobby/time", '{"time": "2026-12-25T10:00:00"}', None, 401, "unauthorized", None),
    ("PUT", "/api/recorders/lobby/time", '{"time": "2026-12-25T10:00:00"}', "wrong-token", 401, "unauthorized", None),
    ("PUT", "/api/recorders/lobby/time", '{"time": ', TOKEN, 400, "bad_request", None),
    ("PUT", "/api/recorders/lobby/time", '[1, 2]', TOKEN, 400, "bad_request", None),
    ("PUT", "/api/recorders/lobby/time", '{"time": "25.12.2026 10:00"}', TOKEN, 400, "bad_request", None),
    ("PUT", "/api/recorders/lobby/time", BIG, TOKEN, 413, "payload_too_large", None),
    ("POST", "/api/recorders/lobby/channels/0/ptz", '{"word1": 1}', TOKEN, 400, "bad_request", None),
    ("POST", "/api/recorders/lobby/channels/0/ptz", '{"word1": "up", "word2": 0}', TOKEN, 400, "bad_request", None),
    ("POST", "/api/recorders/lobby/format", '{"disk": 0}', TOKEN, 400, "bad_request", None),
    ("PUT", "/api/recorders/lobby/config/ZU_SRDK_GUI_SetAttr", '{"entries": [{"hex": "00"}]}', TOKEN, 400,
     "bad_request", None),
    ("PUT", "/api/recorders/lobby/config/ZU_SRDK_GUI_SetAttr", '{"entries": [{"hex": "zz"}]}', TOKEN, 400,
     "bad_request", None),
    ("PUT", "/api/recorders/lobby/config/ZU_SRDK_GUI_GetAttr", '{}', TOKEN, 405, "method_not_allowed", None),
    ("POST", "/api/recorders/gone/reboot", None, TOKEN, 504, "recorder_timeout", "ERR_CONNECT"),
]


def test_bad_input_table(gateway):
    for method, path, body, token, status, word, result in CASES:
        got, headers, data = gateway.request(method, path, body=body, token=token)
        assert got == status, (method, path, got, data[:300])
        assert headers["content-type"].startswith("application/json"), (path, headers)
        error = json.loads(data)
        assert error["status"] == status and error["error"] == word and error["message"], (path, error)
        assert error.get("result") == result, (path, error)
        if status == 401:
            assert headers.get("www-authenticate", "").startswith("Bearer")
        # Still serving after each one.
        assert gateway.request("GET", "/api/recorders")[0] == 200


def test_writes_refused_without_a_configured_token(tmp_path, started):
    sim = started(Sim(tmp_path, address(12)))
    gw = started(Gateway(tmp_path, address(11), recorder_toml("lobby", sim.host), token=None, name="notoken"))
    status, _, data = gw.request("PUT", "/api/recorders/lobby/time", body={"time": "2026-12-25T10:00:00"},
                                 token="anything")
    assert status == 403 and json.loads(data)["error"] == "forbidden"
    assert gw.request("GET", "/api/recorders/lobby")[0] == 200  # reads need none


def test_reads_need_the_token_when_asked(tmp_path, started):
    head = (f'[rtsp]\nenabled = false\n[http]\nlisten = "{address(21)}:8080"\n'
            'token_env = "ZUDVR_GATEWAY_TOKEN"\nread_token = true\n')
    gw = started(Gateway(tmp_path, address(21), recorder_toml("lobby", address(22)), head=head, name="readtoken"))
    assert gw.request("GET", "/api/recorders")[0] == 401
    assert gw.request("GET", "/metrics")[0] == 401
    assert gw.request("GET", "/api/recorders", token=TOKEN)[0] == 200
    assert gw.request("GET", "/api/openapi.json")[0] == 200  # the API's description stays open


def test_a_stalled_client_holds_only_itself(gateway):
    # A body announced and never sent: the read time-out ends it, with a
    # JSON error, while other clients are served meanwhile.
    stalled = socket.create_connection((gateway.host, gateway.http_port))
    stalled.sendall(b"PUT /api/recorders/lobby/time HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                    TOKEN.encode() + b"\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"ti")
    # And a client that sends half a request line.
    half = socket.create_connection((gateway.host, gateway.http_port))
    half.sendall(b"GET /api/recor")
    begin = time.monotonic()
    for _ in range(20):
        assert gateway.request("GET", "/api/recorders/lobby")[0] == 200
    assert time.monotonic() - begin < 4
    stalled.settimeout(15)
    answer = b""
    while True:
        part = stalled.recv(4096)
        if not part:
            break
        answer += part
        if b"\r\n\r\n" in answer and answer.rstrip().endswith(b"}"):
            break
    assert answer.startswith(b"HTTP/1.1 400"), answer[:200]
    assert json.loads(answer.split(b"\r\n\r\n", 1)[1])["error"] == "bad_request"
    half.settimeout(15)
    wait_for(lambda: half.recv(4096) == b"", 15, "the half request closed")
    stalled.close()
    half.close()
    assert gateway.request("GET", "/api/recorders")[0] == 200
