"""The API's main paths against zudvr-sim, checked against what zudvr (the
library's own client) gets from the same recorder."""
import json
import os
import signal
import subprocess

import pytest

from conftest import PASSWORD, TOKEN, Gateway, Sim, address, recorder_toml, wait_for

ZUDVR = os.environ.get("ZUGW_ZUDVR", "zudvr")


def zudvr(*args):
    r = subprocess.run([ZUDVR, *args], capture_output=True, timeout=60, env=dict(os.environ, ZUDVR_PASSWORD=PASSWORD))
    assert r.returncode == 0, r.stderr
    return r.stdout


@pytest.fixture
def setup(tmp_path, started):
    sim = started(Sim(tmp_path, address(2)))
    gw = started(Gateway(tmp_path, address(1), recorder_toml("lobby", sim.host, channels=(0, 1, 3))))
    gw.wait_state("lobby", "online")
    return gw, sim, tmp_path


def test_recorders_list_and_one(setup):
    gw, sim, _ = setup
    status, body = gw.get_json("/api/recorders")
    assert status == 200 and [r["name"] for r in body["recorders"]] == ["lobby"]
    r = gw.recorder("lobby")
    assert r["state"] == "online" and r["host"] == sim.host and r["port"] == 5000
    assert r["type"] == "0x01000207" and r["lastError"] is None
    assert [c["channel"] for c in r["channels"]] == [0, 1, 3]
    assert r["channels"][2]["rtsp"] == f"rtsp://{gw.host}:8554/lobby/3"
    assert PASSWORD not in json.dumps(body)


def test_search_gives_typed_records(setup):
    gw, sim, _ = setup
    status, body = gw.get_json("/api/recorders/lobby/recordings?day=2026-12-24&channel=3")
    assert status == 200 and body["day"] == "2026-12-24"
    files = body["recordings"]
    # zudvr-sim: channel c records half an hour every four hours from hour c % 4.
    assert [f["start"] for f in files] == [f"2026-12-24T{h:02d}:00:00" for h in (3, 7, 11, 15, 19, 23)]
    listed = json.loads(zudvr("search", "--host", sim.host, "--port", "5000", "--user", "admin",
                              "--date", "2026-12-24", "--channel", "3", "--json"))
    assert [f["name"] for f in files] == [f["name"] for f in listed["files"]]
    for f, z in zip(files, listed["files"]):
        assert f["channel"] == 3 and f["words"] == z["words"] and f["size"] == z["words"][3] > 0
    status, every = gw.get_json("/api/recorders/lobby/recordings?day=2026-12-24")
    assert status == 200 and len(every["recordings"]) > len(files)


def test_download_is_the_recorders_bytes(setup):
    gw, sim, tmp = setup
    status, body = gw.get_json("/api/recorders/lobby/recordings?day=2026-12-24&channel=1")
    f = body["recordings"][0]
    status, headers, data = gw.request("GET", f["download"])
    assert status == 200 and headers["content-type"] == "application/octet-stream"
    assert int(headers["content-length"]) == len(data) == f["size"]
    assert f'filename="{f["name"]}"' in headers["content-disposition"]
    ref = tmp / "ref.bin"
    zudvr("download", f["name"], "--host", sim.host, "--port", "5000", "--user", "admin", "--out", str(ref))
    assert data == ref.read_bytes()
    status, _, _ = gw.request("GET", "/api/recorders/lobby/recordings/ch09_20261224_020000.264")
    assert status in (404, 502)  # the recorder has no such file


def test_record_by_time_raw(setup):
    gw, sim, tmp = setup
    # Channel 3 of the simulator records from 03:00 to 03:29:59.
    status, headers, data = gw.request(
        "GET", "/api/recorders/lobby/channels/3/record?from=2026-12-24T03:00:00&to=2026-12-24T03:00:30&format=raw")
    assert status == 200 and int(headers["content-length"]) == len(data) > 0
    ref = tmp / "span.bin"
    zudvr("replay", "--host", sim.host, "--port", "5000", "--user", "admin", "--channel", "3",
          "--date", "2026-12-24", "--from", "03:00:00", "--to", "03:00:30", "--out", str(ref))
    assert data == ref.read_bytes()


def test_device_commands(setup):
    gw, sim, _ = setup
    status, _, data = gw.request("PUT", "/api/recorders/lobby/time", body={"time": "2026-12-25T08:09:10"}, token=TOKEN)
    assert status == 200, data
    assert gw.get_json("/api/recorders/lobby/time") == (200, {"time": "2026-12-25T08:09:10"})

    status, headers, picture = gw.request("GET", "/api/recorders/lobby/channels/1/snapshot")
    assert status == 200 and len(picture) > 0 and headers["cache-control"] == "no-store"

    status, _, data = gw.request("POST", "/api/recorders/lobby/channels/3/ptz", body={"word1": 7, "word2": 3},
                                 token=TOKEN)
    assert status == 200 and json.loads(data) == {"result": "ZU_OK"}

    status, cal = gw.get_json("/api/recorders/lobby/calendar?month=2026-11")
    assert status == 200 and cal["month"] == "2026-11" and all(0 <= b < 32 for b in cal["bits"])
    assert cal["word"] == sum(1 << b for b in cal["bits"])

    status, _, data = gw.request("POST", "/api/recorders/lobby/format", body={"disk": 0, "confirm": True}, token=TOKEN)
    assert status == 200, data
    status, _, data = gw.request("POST", "/api/recorders/lobby/reboot", token=TOKEN)
    assert status == 200, data


def test_settings_by_name(setup):
    gw, sim, _ = setup
    status, catalogue = gw.get_json("/api/config")
    settings = {s["name"]: s for s in catalogue["settings"]}
    assert len(settings) == len(catalogue["settings"]) > 80
    assert settings["ZU_SRDK_GUI_GetAttr"] == {"name": "ZU_SRDK_GUI_GetAttr", "call": "get", "shape": "RecordGet",
                                               "size": 40}
    assert settings["ZU_SRDK_NET_Network_SetNetdevAttr"]["netdevSize"] == 64
    words = list(range(100, 110))
    status, _, data = gw.request("PUT", "/api/recorders/lobby/config/ZU_SRDK_GUI_SetAttr",
                                 body={"entries": [{"words": words}]}, token=TOKEN)
    assert status == 200, data
    status, got = gw.get_json("/api/recorders/lobby/config/ZU_SRDK_GUI_GetAttr")
    assert status == 200 and got["entries"][0]["words"] == words
    assert got["entries"][0]["hex"].startswith("64000000")
    # zudvr reads the same setting the gateway wrote.
    z = json.loads(zudvr("config", "get", "ZU_SRDK_GUI_GetAttr", "--host", sim.host, "--user", "admin", "--json"))
    assert z["entries"][0] == got["entries"][0]["hex"]
    entries = [{"hex": "%02x" % i * 56} for i in range(3)]
    status, _, data = gw.request("PUT", "/api/recorders/lobby/config/ZU_SRDK_MEDIA_SetAudioAttr",
                                 body={"index": 0, "entries": entries}, token=TOKEN)
    assert status == 200, data
    status, got = gw.get_json("/api/recorders/lobby/config/ZU_SRDK_MEDIA_GetAudioAttr?index=0&count=3")
    assert status == 200 and [e["hex"] for e in got["entries"]] == [e["hex"] for e in entries]
    status, port = gw.get_json("/api/recorders/lobby/config/ZU_SRDK_NET_GetMctpServerPort")
    assert status == 200 and isinstance(port["port"], int)


def test_openapi_and_metrics(setup):
    gw, _, _ = setup
    status, doc = gw.get_json("/api/openapi.json")
    assert status == 200 and doc["openapi"].startswith("3.")
    for path in ["/api/recorders", "/api/recorders/{r}", "/api/recorders/{r}/recordings",
                 "/api/recorders/{r}/recordings/{file}", "/api/recorders/{r}/channels/{c}/record",
                 "/api/recorders/{r}/channels/{c}/snapshot", "/api/recorders/{r}/channels/{c}/ptz",
                 "/api/recorders/{r}/channels/{c}/live.mp4", "/api/recorders/{r}/time",
                 "/api/recorders/{r}/config/{name}", "/api/config", "/api/recorders/{r}/calendar",
                 "/api/recorders/{r}/reboot", "/api/recorders/{r}/format", "/api/events", "/api/openapi.json",
                 "/metrics"]:
        assert path in doc["paths"], path
    gw.get_json("/api/recorders/lobby/recordings?day=2026-12-24")
    status, _, text = gw.request("GET", "/metrics")
    text = text.decode()
    assert status == 200
    assert 'zudvr_gateway_recorder_up{recorder="lobby"} 1' in text
    assert 'zudvr_gateway_call_seconds_count{recorder="lobby",call="SearchAVFileList"}' in text
    assert "# TYPE zudvr_gateway_call_seconds summary" in text


def test_sigterm_stops_cleanly(setup):
    gw, sim, _ = setup
    gw.proc.send_signal(signal.SIGINT)
    assert gw.proc.wait(timeout=30) == 0
    assert gw.log().rstrip().endswith("stopped")
    assert PASSWORD not in gw.log() and TOKEN not in gw.log()


def test_tls_when_a_certificate_is_configured(tmp_path, started):
    import ssl
    import http.client as hc
    cert, key = tmp_path / "cert.pem", tmp_path / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=gateway",
                    "-keyout", str(key), "-out", str(cert)], check=True, capture_output=True, timeout=60)
    host = address(31)
    head = (f'[rtsp]\nenabled = false\n[http]\nlisten = "{host}:8080"\ntoken_env = "ZUDVR_GATEWAY_TOKEN"\n'
            f'tls_cert = "{cert}"\ntls_key = "{key}"\n')
    gw = started(Gateway(tmp_path, host, recorder_toml("lobby", address(32)), head=head, name="tls"))
    context = ssl.create_default_context(cafile=str(cert))
    context.check_hostname = False
    c = hc.HTTPSConnection(host, 8080, context=context, timeout=30)
    c.request("GET", "/api/recorders")
    r = c.getresponse()
    assert r.status == 200 and json.loads(r.read())["recorders"][0]["name"] == "lobby"
    c.close()
    assert "https://" in gw.log()
    # Plain HTTP gets no answer from a TLS port.
    status = None
    try:
        status = gw.request("GET", "/api/recorders", timeout=5)[0]
    except Exception:
        pass
    assert status != 200
