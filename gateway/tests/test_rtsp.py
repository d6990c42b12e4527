"""Live channels as players see them: zudvr-gateway in front of zudvr-sim
serving an ffmpeg-made H.264 clip, read back with ffprobe and ffmpeg."""
import os
import re
import socket
import subprocess
import threading

import pytest

from conftest import Gateway, Sim, address, recorder_toml, wait_for


def rtsp_head(host):
    # No LAN alarm listener: its port is fixed and the LAN tests run beside these.
    return (f'[rtsp]\nlisten = "{host}:8554"\n'
            f'[http]\nlisten = "{host}:8080"\ntoken_env = "ZUDVR_GATEWAY_TOKEN"\n'
            f'[events]\nhealth_seconds = 1\nalarms = false\n')


@pytest.fixture(scope="module")
def clip(tmp_path_factory):
    """Four seconds of test pattern, a key frame each second, as a recorder sends H.264."""
    path = tmp_path_factory.mktemp("clip") / "clip.264"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "4",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25", "-bsf:v", "h264_mp4toannexb",
                    "-f", "h264", str(path)], check=True, timeout=60)
    return path


def slices(stream):
    """The coded pictures (NAL types 1 and 5) of an Annex B stream: packetizing
    may repeat parameter sets, the pictures themselves never change."""
    units = [u.rstrip(b"\0") for u in re.split(b"\0\0\1", stream)[1:]]
    return [u for u in units if u and (u[0] & 0x1f) in (1, 5)]


def is_run_of_loop(part, loop):
    """part is a run of loop played round and round."""
    n = len(loop)
    return bool(part) and any(all(part[i] == loop[(s + i) % n] for i in range(len(part)))
                              for s in range(n) if loop[s] == part[0])


def probe(url):
    r = subprocess.run(["ffprobe", "-v", "error", "-rtsp_transport", "tcp", "-select_streams", "v:0",
                        "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", url],
                       capture_output=True, text=True, timeout=30)
    return r.stdout.strip() if r.returncode == 0 else "failed: " + r.stderr.strip()


def read_frames(url, frames, transport="tcp"):
    r = subprocess.run(["ffmpeg", "-v", "error", "-rtsp_transport", transport, "-i", url, "-c", "copy",
                        "-frames:v", str(frames), "-f", "h264", "-"], capture_output=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return r.stdout


def live_starts(sim):
    """Stream starts the recorder received (its live-stream command)."""
    return sum(1 for line in sim.request_lines() if line.get("protocol") == "media" and line.get("command") == 3)


@pytest.fixture
def served(tmp_path, started, clip):
    def serve(channel_file=clip):
        sim = started(Sim(tmp_path, address(2), ["--config-port", "8000", "--channel-file", f"0:{channel_file}"]))
        gw = started(Gateway(tmp_path, address(1), recorder_toml("lobby", sim.host), head=rtsp_head(address(1))))
        gw.wait_state("lobby", "online")
        return gw, sim, f"rtsp://{gw.host}:8554/lobby/0"
    return serve


@pytest.mark.parametrize("transport", ["tcp", "udp"])
def test_players_get_the_recorders_codec_size_and_pictures(served, clip, transport):
    gw, sim, url = served()
    assert probe(url) == "h264,320,240"
    got = slices(read_frames(url, 60, transport))
    assert len(got) >= 60
    assert is_run_of_loop(got, slices(clip.read_bytes()))


def test_viewers_share_one_recorder_stream_that_stops_after_the_last(served):
    gw, sim, url = served()
    results = [None] * 3

    def view(i):
        results[i] = len(slices(read_frames(url, 50)))

    viewers = [threading.Thread(target=view, args=(i,)) for i in range(3)]
    for v in viewers:
        v.start()
    for v in viewers:
        v.join(timeout=90)
    assert results == [r for r in results if r and r >= 50] and len(results) == 3
    assert live_starts(sim) == 1
    wait_for(lambda: "lobby/0: stream stopped" in gw.log(), 30, "the stream to stop after the last viewer")
    assert live_starts(sim) == 1


def test_viewers_stay_across_a_recorder_restart(served, tmp_path):
    gw, sim, url = served()
    out, messages = tmp_path / "across.264", tmp_path / "player.log"
    # Its messages go to a file: an unread pipe would stop it once full; it
    # flushes every picture, so the file shows what it received so far.
    player = subprocess.Popen(["ffmpeg", "-v", "error", "-rtsp_transport", "tcp", "-i", url, "-c", "copy",
                               "-flush_packets", "1", "-f", "h264", "-y", str(out)], stdout=subprocess.DEVNULL, stderr=open(messages, "wb"))
    try:
        wait_for(lambda: out.exists() and len(slices(out.read_bytes())) >= 25, 30, "pictures before the restart")
        sim.stop()
        wait_for(lambda: "lobby/0: stream lost" in gw.log(), 30, "the loss to be noticed")
        before = len(slices(out.read_bytes()))
        sim.start()
        wait_for(lambda: "lobby/0: stream restored" in gw.log(), 60, "the stream to be restored")
        wait_for(lambda: len(slices(out.read_bytes())) >= before + 50, 30, "pictures after the restart")
        assert player.poll() is None, messages.read_text()
    finally:
        player.terminate()
        player.wait(timeout=20)


def test_an_undetectable_format_is_refused_not_hung(served, tmp_path):
    noise = tmp_path / "noise.bin"
    noise.write_bytes(os.urandom(1 << 20))
    gw, sim, url = served(noise)
    r = subprocess.run(["ffprobe", "-v", "error", "-rtsp_transport", "tcp", url],
                       capture_output=True, text=True, timeout=30)
    assert r.returncode != 0 and "503" in r.stderr, r.stderr
    assert "lobby/0: format_unknown" in gw.log()


class StalledClient:
    """Plays the channel over RTSP/TCP, then never reads again."""

    def __init__(self, host, url):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.sock.settimeout(30)
        self.sock.connect((host, 8554))
        self.ask(f"DESCRIBE {url} RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n")
        reply = self.ask(f"SETUP {url}/stream=0 RTSP/1.0\r\nCSeq: 2\r\n"
                         "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n")
        session = re.search(rb"Session: ([^;\r]+)", reply).group(1).decode()
        self.ask(f"PLAY {url} RTSP/1.0\r\nCSeq: 3\r\nSession: {session}\r\n\r\n")

    def ask(self, request):
        self.sock.sendall(request.encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += self.sock.recv(1)
        assert b" 200 " in reply, reply
        length = re.search(rb"Content-Length: (\d+)", reply)
        if length:
            body = int(length.group(1))
            while body > 0:
                body -= len(self.sock.recv(body))
        return reply

    def close(self):
        self.sock.close()


def test_a_stalled_viewer_does_not_stall_the_others(served, clip):
    gw, sim, url = served()
    stalled = StalledClient(gw.host, url)
    try:
        for _ in range(3):
            got = slices(read_frames(url, 100))
            assert len(got) >= 100
            assert is_run_of_loop(got, slices(clip.read_bytes()))
    finally:
        stalled.close()
