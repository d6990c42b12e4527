"""Recordings and pictures as users take them: an ffmpeg-made H.264
recording on zudvr-sim, downloaded as MP4 and played by ffprobe with the
right duration and frame count; a span by time as MP4; the snapshot as
JPEG; the live channel as fragmented MP4."""
import http.client
import json
import subprocess

import pytest

from conftest import Gateway, Sim, address, recorder_toml

SECONDS, RATE = 4, 25


def probe(path, *extra):
    r = subprocess.run(["ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", *extra, str(path)],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


@pytest.fixture(scope="module")
def media(tmp_path_factory):
    folder = tmp_path_factory.mktemp("recordings")
    clip = folder / "ch00_20261224_100000-100004.264"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size=320x240:rate={RATE}",
                    "-t", str(SECONDS), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", str(RATE),
                    "-bsf:v", "h264_mp4toannexb", "-f", "h264", str(clip)], check=True, timeout=60)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1",
                    str(folder / "ch00.jpg")], check=True, timeout=60)
    return folder, clip


@pytest.fixture
def served(media, tmp_path, started):
    folder, clip = media
    sim = started(Sim(tmp_path, address(2), args=["--recordings", str(folder), "--channel-file", f"0:{clip}"]))
    head = (f'[rtsp]\nlisten = "{address(1)}:8554"\n[http]\nlisten = "{address(1)}:8080"\n'
            'token_env = "ZUDVR_GATEWAY_TOKEN"\n')
    gw = started(Gateway(tmp_path, address(1), recorder_toml("lobby", sim.host, channels=(0,)), head=head))
    gw.wait_state("lobby", "online")
    return gw, clip


def test_a_recording_as_mp4_plays_whole(served, tmp_path):
    gw, clip = served
    status, listed = gw.get_json("/api/recorders/lobby/recordings?day=2026-12-24&channel=0")
    f = [r for r in listed["recordings"] if r["name"] == clip.name][0]
    assert f["start"] == "2026-12-24T10:00:00" and f["end"] == "2026-12-24T10:00:04"
    status, headers, raw = gw.request("GET", f["download"])
    assert status == 200 and raw == clip.read_bytes()
    status, headers, data = gw.request("GET", f["download"] + "?format=mp4")
    assert status == 200 and headers["content-type"] == "video/mp4", data[:200]
    assert int(headers["content-length"]) == len(data)
    out = tmp_path / "download.mp4"
    out.write_bytes(data)
    info = probe(out, "-count_frames")
    video = info["streams"][0]
    assert video["codec_name"] == "h264" and (video["width"], video["height"]) == (320, 240)
    assert int(video["nb_read_frames"]) == SECONDS * RATE
    assert abs(float(info["format"]["duration"]) - SECONDS) < 0.1
    assert "mp4" in info["format"]["format_name"]


def test_a_span_by_time_as_mp4(served, tmp_path):
    gw, _ = served
    status, headers, data = gw.request(
        "GET", "/api/recorders/lobby/channels/0/record?from=2026-12-24T10:00:00&to=2026-12-24T10:00:04")
    assert status == 200 and headers["content-type"] == "video/mp4", data[:300]
    out = tmp_path / "span.mp4"
    out.write_bytes(data)
    info = probe(out, "-count_frames")
    assert info["streams"][0]["codec_name"] == "h264" and int(info["streams"][0]["nb_read_frames"]) > 0


def test_the_snapshot_is_a_jpeg(served, tmp_path):
    gw, _ = served
    status, headers, picture = gw.request("GET", "/api/recorders/lobby/channels/0/snapshot")
    assert status == 200 and headers["content-type"] == "image/jpeg" and picture[:2] == b"\xff\xd8"
    out = tmp_path / "snapshot.jpg"
    out.write_bytes(picture)
    assert probe(out)["streams"][0]["codec_name"] == "mjpeg"


def test_the_live_channel_as_fragmented_mp4(served, tmp_path):
    gw, _ = served
    c = http.client.HTTPConnection(gw.host, gw.http_port, timeout=30)
    c.request("GET", "/api/recorders/lobby/channels/0/live.mp4")
    r = c.getresponse()
    assert r.status == 200 and r.getheader("Content-Type") == "video/mp4"
    assert r.getheader("Transfer-Encoding") == "chunked"
    data = b""
    while len(data) < 200_000:
        part = r.read1(65536)
        if not part:
            break
        data += part
    c.close()
    assert data[4:8] == b"ftyp" and b"moof" in data
    out = tmp_path / "live.mp4"
    out.write_bytes(data)
    video = probe(out)["streams"][0]
    assert video["codec_name"] == "h264" and (video["width"], video["height"]) == (320, 240)
