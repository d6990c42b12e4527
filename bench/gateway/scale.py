#!/usr/bin/env python3
"""zudvr-gateway in front of 100 simulated recorders with 4 channels each:
its memory and threads idle and with channels streaming, and how long a new
viewer waits for its first picture (a cold channel: the recorder's stream
starts; a warm one: it already runs for another viewer).

    scripts/in-netns.sh python3 bench/gateway/scale.py [--recorders 100] [--streams 100]
"""
import argparse
import json
import os
import re
import socket
import statistics
import subprocess
import sys
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "linux")
GATEWAY = os.path.join(BUILD, "gateway", "service", "zudvr-gateway")
SIM = os.path.join(BUILD, "sim", "zudvr-sim")
NET = "127.0.94"


def sim_host(i):
    return f"127.1{i // 250}.{i % 250 + 2}.1"


def ask(sock, request):
    sock.sendall(request.encode())
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = sock.recv(1)
        if not chunk:
            raise ConnectionError("closed")
        reply += chunk
    length = re.search(rb"Content-Length: (\d+)", reply)
    if length:
        left = int(length.group(1))
        while left:
            left -= len(sock.recv(left))
    if b" 200 " not in reply:
        raise ConnectionError(reply.decode(errors="replace"))
    return reply


class Viewer:
    """Plays a channel over RTSP/TCP and keeps reading; first is the seconds
    from connecting to its first RTP packet."""

    def __init__(self, host, path):
        url = f"rtsp://{host}:8554/{path}"
        began = time.monotonic()
        self.sock = socket.create_connection((host, 8554), timeout=30)
        ask(self.sock, f"DESCRIBE {url} RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n")
        reply = ask(self.sock, f"SETUP {url}/stream=0 RTSP/1.0\r\nCSeq: 2\r\n"
                               "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n")
        session = re.search(rb"Session: ([^;\r]+)", reply).group(1).decode()
        self.sock.sendall(f"PLAY {url} RTSP/1.0\r\nCSeq: 3\r\nSession: {session}\r\n\r\n".encode())
        data = b""
        while b"$\x00" not in data:
            data += self.sock.recv(65536)
        self.first = time.monotonic() - began
        self.quit = False
        self.thread = threading.Thread(target=self.drain, daemon=True)
        self.thread.start()

    def drain(self):
        self.sock.settimeout(1)
        while not self.quit:
            try:
                if not self.sock.recv(262144):
                    return
            except socket.timeout:
                pass

    def close(self):
        self.quit = True
        self.thread.join()
        self.sock.close()


def status(pid):
    fields = dict(line.split(":", 1) for line in open(f"/proc/{pid}/status").read().splitlines() if ":" in line)
    return int(fields["VmRSS"].split()[0]) // 1024, int(fields["Threads"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--recorders", type=int, default=100)
    parser.add_argument("--streams", type=int, default=100, help="channels watched at once (one per recorder)")
    parser.add_argument("--work", default="/tmp/zugw-scale")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    clip = os.path.join(args.work, "clip.264")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "4",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25", "-bsf:v", "h264_mp4toannexb",
                    "-f", "h264", clip], check=True)
    rate = str(os.path.getsize(clip) // 4 + 1)  # the clip's own bitrate
    env = dict(os.environ, ZUDVR_SIM_PASSWORD="pw", SIM_PASSWORD="pw")
    sims = []
    for i in range(args.recorders):
        channels = [a for c in range(4) for a in ("--channel-file", f"{c}:{clip}")]
        sims.append(subprocess.Popen([SIM, "--address", sim_host(i), "--port", "5000", "--user", "admin",
                                      "--rate", rate, "--config-port", "0"] + channels, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    host = f"{NET}.1"
    config = os.path.join(args.work, "gateway.toml")
    with open(config, "w") as f:
        f.write(f'[rtsp]\nlisten = "{host}:8554"\n[http]\nlisten = "{host}:8080"\n')
        for i in range(args.recorders):
            f.write(f'[[recorder]]\nname = "r{i}"\nhost = "{sim_host(i)}"\nport = 5000\nuser = "admin"\n'
                    f'password_env = "SIM_PASSWORD"\nchannels = [0, 1, 2, 3]\n')
    time.sleep(1)
    began = time.monotonic()
    gateway = subprocess.Popen([GATEWAY, "--config", config], env=env, stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(args.work, "gateway.log"), "w"))
    try:
        while True:
            try:
                body = json.load(urllib.request.urlopen(f"http://{host}:8080/api/recorders", timeout=10))
                if sum(r["state"] == "online" for r in body["recorders"]) == args.recorders:
                    break
            except OSError:
                pass
            if time.monotonic() - began > 120:
                raise SystemExit("recorders not online within 120 s")
            time.sleep(0.2)
        ready = time.monotonic() - began
        time.sleep(2)
        idle = status(gateway.pid)
        cold, viewers = [], []
        for i in range(args.streams):
            v = Viewer(host, f"r{i % args.recorders}/{i // args.recorders % 4}")
            cold.append(v.first)
            viewers.append(v)
        time.sleep(3)
        busy = status(gateway.pid)
        warm = []
        for i in range(min(20, args.streams)):
            v = Viewer(host, f"r{i % args.recorders}/{i // args.recorders % 4}")
            warm.append(v.first)
            v.close()
        for v in viewers:
            v.close()
        print(f"| {args.recorders} recorders x 4 channels | all online after {ready:.1f} s |")
        print(f"| idle | {idle[0]} MiB resident, {idle[1]} threads |")
        print(f"| {args.streams} channels streaming, one viewer each | {busy[0]} MiB resident, {busy[1]} threads "
              f"({(busy[0] - idle[0]) / args.streams * 1024:.0f} KiB and {(busy[1] - idle[1]) / args.streams:.1f} "
              f"threads per streaming channel) |")
        print(f"| first picture, cold channel | median {statistics.median(cold) * 1000:.0f} ms, "
              f"max {max(cold) * 1000:.0f} ms |")
        print(f"| first picture, warm channel | median {statistics.median(warm) * 1000:.0f} ms, "
              f"max {max(warm) * 1000:.0f} ms |")
    finally:
        gateway.terminate()
        gateway.wait(timeout=60)
        for s in sims:
            s.terminate()
        for s in sims:
            s.wait(timeout=30)


if __name__ == "__main__":
    sys.exit(main())
