"""Helpers of the wire tests: pcap files read and written by hand, and
tshark with the dissector."""
import os
import random
import struct
import subprocess
import tempfile
import time

TSHARK = os.environ.get("ZU_TSHARK", "tshark")
DISSECTOR = os.environ["ZU_DISSECTOR"]
SESSION = os.environ.get("ZU_WIRE_SESSION")
ZUDVR_SIM = os.environ.get("ZUDVR_SIM")


def tshark(pcap, *args, two_pass=False):
    """Runs tshark with the dissector; returns stdout, failing on a Lua error."""
    cmd = [TSHARK, "-n", "-X", "lua_script:" + DISSECTOR, "-r", pcap]
    if two_pass:
        cmd.append("-2")
    run = subprocess.run(cmd + list(args), capture_output=True, text=True, timeout=120)
    err = "\n".join(l for l in run.stderr.splitlines() if "Running as user" not in l)
    assert "Lua" not in err and "lua" not in err, err
    assert run.returncode == 0, err
    return run.stdout


def fields(pcap, display_filter, *names, two_pass=False):
    """One list of values per matching packet, one entry per field."""
    args = ["-Y", display_filter, "-T", "fields", "-E", "occurrence=a", "-E", "aggregator=|"]
    for n in names:
        args += ["-e", n]
    out = tshark(pcap, *args, two_pass=two_pass)
    return [line.split("\t") for line in out.splitlines()]


def faults(pcap, two_pass=False):
    """Packets where the dissector itself failed: must never be any."""
    return tshark(pcap, "-Y", "zudvr.fault || zumctp.fault || zulan.fault", two_pass=two_pass).strip()


# ---- reading the simulator's captures: connections as lists of events

def read_pcap(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, = struct.unpack_from("<I", data, 0)
    assert magic == 0xA1B2C3D4, hex(magic)
    at, packets = 24, []
    while at + 16 <= len(data):
        sec, usec, caplen, _ = struct.unpack_from("<IIII", data, at)
        packets.append(((sec, usec), data[at + 16:at + 16 + caplen]))
        at += 16 + caplen
    return packets


def tcp_events(path):
    """{connection: [(from_client, bytes), ...]} in capture order, keyed by
    (client address, client port, server address, server port)."""
    conns, order = {}, []
    for _, frame in read_pcap(path):
        ip = frame[14:]
        ihl = (ip[0] & 15) * 4
        tcp = ip[ihl:]
        src, dst = ip[12:16], ip[16:20]
        sport, dport = struct.unpack_from(">HH", tcp, 0)
        flags = tcp[13]
        payload = tcp[(tcp[12] >> 4) * 4:struct.unpack_from(">H", ip, 2)[0] - ihl]
        if flags & 0x02 and not flags & 0x10:
            key = (src, sport, dst, dport)
            conns[key] = []
            order.append(key)
            continue
        if (src, sport, dst, dport) in conns:
            key, up = (src, sport, dst, dport), True
        elif (dst, dport, src, sport) in conns:
            key, up = (dst, dport, src, sport), False
        else:
            continue
        if payload:
            conns[key].append((up, bytes(payload)))
    return [(k, conns[k]) for k in order]


# ---- writing captures

class PcapWriter:
    def __init__(self, path):
        self.f = open(path, "wb")
        self.f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 262144, 1))
        self.t = 1_700_000_000 * 1_000_000

    def frame(self, ip_payload, proto, src, dst):
        ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(ip_payload), 0, 0x4000, 64, proto, 0,
                         bytes(src), bytes(dst))
        eth = b"\x02\x00" + bytes(dst) + b"\x02\x00" + bytes(src) + b"\x08\x00"
        data = eth + ip + ip_payload
        self.t += 100
        self.f.write(struct.pack("<IIII", self.t // 1_000_000, self.t % 1_000_000, len(data), len(data)))
        self.f.write(data)

    def udp(self, src, sport, dst, dport, payload):
        self.frame(struct.pack(">HHHH", sport, dport, 8 + len(payload), 0) + payload, 17, src, dst)

    def close(self):
        self.f.close()


class TcpConnection:
    """A TCP connection written into a PcapWriter: handshake, data, FIN."""

    def __init__(self, w, client, cport, server, sport):
        self.w, self.ends = w, {True: (client, cport), False: (server, sport)}
        self.seq = {True: 1000, False: 5000}
        self.segment(True, 0x02, b"")
        self.seq[True] += 1
        self.segment(False, 0x12, b"")
        self.seq[False] += 1
        self.segment(True, 0x10, b"")

    def segment(self, up, flags, payload):
        (src, sp), (dst, dp) = self.ends[up], self.ends[not up]
        tcp = struct.pack(">HHIIBBHHH", sp, dp, self.seq[up], self.seq[not up] if flags & 0x10 else 0,
                          5 << 4, flags, 65535, 0, 0)
        self.w.frame(tcp + payload, 6, src, dst)

    def send(self, up, payload, mss=1460):
        for at in range(0, len(payload), mss):
            piece = payload[at:at + mss]
            self.segment(up, 0x18, piece)
            self.seq[up] += len(piece)

    def fin(self, up):
        self.segment(up, 0x11, b"")
        self.seq[up] += 1


def ip(text):
    return bytes(int(x) for x in text.split("."))


def record_session(folder, address=None):
    """Runs the session against recording simulators; (pcap, printed lines)."""
    run = subprocess.run([SESSION, "record", folder] + ([address] if address else []), capture_output=True,
                         text=True, timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr
    lines = run.stdout.splitlines()
    pcap = [l.split(" ", 1)[1] for l in lines if l.startswith("capture ")][0]
    return pcap, lines


def tcpdump_session(folder):
    """The session as the kernel saw it: tcpdump on lo while it runs.  Only
    inside the test's own network namespace (scripts/in-netns.sh)."""
    import shutil
    import pytest
    tcpdump = shutil.which("tcpdump")
    if not tcpdump or os.environ.get("ZU_IN_NETNS") != "1":
        pytest.skip("needs tcpdump inside the test's network namespace")
    # A busy machine can make the kernel drop packets before tcpdump reads
    # them (the live streams are megabytes): a roomy buffer, and a new run
    # when the file still lacks a connection of the session.
    for attempt in range(3):
        pcap = os.path.join(folder, "lo-%d.pcap" % attempt)
        # An address of its own keeps the other tests' traffic on lo out.
        address = "127.0.%d.%d" % (random.randrange(17, 250), random.randrange(2, 250))
        dump = subprocess.Popen([tcpdump, "--immediate-mode", "-Z", "root", "-U", "-B", "65536", "-s", "0", "-i", "lo",
                                 "-w", pcap, "tcp and host " + address], stderr=subprocess.PIPE, text=True)
        try:
            line = dump.stderr.readline()
            assert "listening on lo" in line, line
            run = os.path.join(folder, "run-%d" % attempt)
            os.makedirs(run, exist_ok=True)
            own, lines = record_session(run, address)
            # tcpdump may still be behind the kernel when the session ends:
            # stop it only once every connection has closed in its file too.
            wanted, until = len(tcp_events(own)), time.monotonic() + 30
            while closed_connections(pcap) < wanted and time.monotonic() < until:
                time.sleep(0.05)
        finally:
            dump.terminate()
            dump.wait(timeout=30)
        if closed_connections(pcap) >= wanted:
            break
    return pcap, lines


def closed_connections(path):
    """How many TCP connections of a capture (perhaps still being written)
    were seen opening and then closing: a FIN from both ends, or a reset."""
    if not os.path.exists(path) or os.path.getsize(path) < 24:
        return 0
    with open(path, "rb") as f:
        data = f.read()
    at, ends = 24, {}
    while at + 16 <= len(data):
        caplen, = struct.unpack_from("<I", data, at + 8)
        frame = data[at + 16:at + 16 + caplen]
        at += 16 + caplen
        if len(frame) < caplen or len(frame) < 14 + 20:
            break
        ip = frame[14:]
        ihl = (ip[0] & 15) * 4
        if ip[9] != 6 or len(ip) < ihl + 14:
            continue
        tcp = ip[ihl:]
        src, sport, dst, dport = ip[12:16], tcp[0] << 8 | tcp[1], ip[16:20], tcp[2] << 8 | tcp[3]
        flags = tcp[13]
        key = tuple(sorted([(src, sport), (dst, dport)]))
        if flags & 0x02 and not flags & 0x10:
            ends[key] = set()
        elif key in ends and flags & 0x04:
            ends[key].add("reset")
        elif key in ends and flags & 0x01:
            ends[key].add((src, sport))
    return sum(1 for closed in ends.values() if "reset" in closed or len(closed) == 2)
