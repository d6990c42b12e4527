#!/usr/bin/env python3
"""One channel to 1, 10 and 50 RTSP viewers over TCP: the gateway's media
engine beside a minimal relay on GStreamer's RTSP server, the same bytes fed
to both. Reports per viewer throughput, server CPU per viewer and the latency
from feeding a picture to a viewer receiving it (stamped in an SEI).

    scripts/in-netns.sh python3 bench/gateway/fanout.py [--seconds 8] [--speed 1] [--viewers 1,10,50]
"""
import argparse
import multiprocessing
import os
import re
import socket
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SERVER = os.path.join(ROOT, "build", "linux", "bench", "gateway", "zugw-bench-fanout")
STAMP = b"zugw-bench-stamp"
TICKS = os.sysconf("SC_CLK_TCK")


def make_clip(path):
    # 720p at about 2 Mbit/s, a key frame each second.
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-t", "8",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25", "-b:v", "2M", "-maxrate", "2M",
                    "-bufsize", "1M", "-bsf:v", "h264_mp4toannexb", "-f", "h264", path], check=True)


def ask(sock, request):
    sock.sendall(request.encode())
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = sock.recv(1)
        if not chunk:
            raise ConnectionError("closed")
        reply += chunk
    length = re.search(rb"Content-Length: (\d+)", reply)
    body = b""
    if length:
        while len(body) < int(length.group(1)):
            body += sock.recv(int(length.group(1)) - len(body))
    if b" 200 " not in reply:
        raise ConnectionError(reply.decode(errors="replace"))
    return reply, body


def viewer(url, host, port, start_at, stop_at, results):
    """A viewer over RTSP/TCP: plays, then reads and counts until stop_at."""
    sock = socket.create_connection((host, port), timeout=30)
    ask(sock, f"DESCRIBE {url} RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n")
    reply, _ = ask(sock, f"SETUP {url}/stream=0 RTSP/1.0\r\nCSeq: 2\r\n"
                         "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n")
    session = re.search(rb"Session: ([^;\r]+)", reply).group(1).decode()
    ask(sock, f"PLAY {url} RTSP/1.0\r\nCSeq: 3\r\nSession: {session}\r\n\r\n")
    counted, latencies, tail = 0, [], b""
    sock.settimeout(2)
    while True:
        try:
            data = sock.recv(262144)
        except socket.timeout:
            data = b"?"
        now = time.monotonic_ns()
        if not data or now >= stop_at:
            break
        if now < start_at:
            continue
        counted += len(data)
        window = tail + data
        at = window.find(STAMP)
        while at >= 0 and at + 32 <= len(window):
            latencies.append((now - int(window[at + 16:at + 32], 16)) / 1e6)
            at = window.find(STAMP, at + 32)
        tail = window[-48:]
    sock.close()
    results.put((counted, latencies))


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def run(mode, viewers, seconds, speed, clip, host):
    server = subprocess.Popen([SERVER, "--mode", mode, "--listen", f"{host}:8554", "--clip", clip,
                               "--speed", str(speed)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    assert server.stdout.readline().strip() == b"ready"
    url = f"rtsp://{host}:8554/lobby/0"
    warm = 3e9
    start_at = time.monotonic_ns() + int(warm)
    stop_at = start_at + int(seconds * 1e9)
    results = multiprocessing.Queue()
    procs = [multiprocessing.Process(target=viewer, args=(url, host, 8554, start_at, stop_at, results))
             for _ in range(viewers)]
    for p in procs:
        p.start()
    time.sleep(max(0, (start_at - time.monotonic_ns()) / 1e9))
    cpu0 = cpu_seconds(server.pid)
    time.sleep(max(0, (stop_at - time.monotonic_ns()) / 1e9))
    cpu1 = cpu_seconds(server.pid)
    got = [results.get(timeout=60) for _ in procs]
    for p in procs:
        p.join()
    server.stdin.close()
    server.wait(timeout=30)
    latencies = sorted(l for _, ls in got for l in ls)
    return {
        "mbps": statistics.mean(b for b, _ in got) * 8 / seconds / 1e6,
        "cpu": (cpu1 - cpu0) / seconds,
        "p50": latencies[len(latencies) // 2] if latencies else float("nan"),
        "p99": latencies[int(len(latencies) * 0.99)] if latencies else float("nan"),
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--speed", type=float, default=1)
    parser.add_argument("--viewers", default="1,10,50")
    parser.add_argument("--pairs", type=int, default=1)
    parser.add_argument("--host", default="127.0.90.1")
    args = parser.parse_args()
    clip = "/tmp/zugw-bench-720p.264"
    if not os.path.exists(clip):
        make_clip(clip)
    print(f"| viewers | per-viewer Mbit/s ours / ref (ratio) | server CPU % per viewer ours / ref (ratio) "
          f"| latency p50 ms ours / ref (added) | p99 ms ours / ref |")
    print("|---|---|---|---|---|")
    for n in [int(v) for v in args.viewers.split(",")]:
        rows = {"ours": [], "reference": []}
        for _ in range(args.pairs):
            for mode in ("reference", "ours"):
                rows[mode].append(run(mode, n, args.seconds, args.speed, clip, args.host))
        o = {k: statistics.median(r[k] for r in rows["ours"]) for k in rows["ours"][0]}
        r = {k: statistics.median(x[k] for x in rows["reference"]) for k in rows["reference"][0]}
        print(f"| {n} | {o['mbps']:.2f} / {r['mbps']:.2f} ({o['mbps'] / r['mbps']:.2f}) "
              f"| {100 * o['cpu'] / n:.2f} / {100 * r['cpu'] / n:.2f} ({o['cpu'] / max(r['cpu'], 1e-9):.2f}) "
              f"| {o['p50']:.1f} / {r['p50']:.1f} ({o['p50'] - r['p50']:+.1f}) | {o['p99']:.1f} / {r['p99']:.1f} |",
              flush=True)


if __name__ == "__main__":
    sys.exit(main())
