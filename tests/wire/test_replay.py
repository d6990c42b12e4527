"""zudvr-sim --replay against the library: a recorded session played back
passes, and a changed request is reported at its first differing byte."""
import struct
import subprocess

import pytest

from wirelib import SESSION, TSHARK, ZUDVR_SIM, fields, record_session, tcpdump_session

addresses = iter(range(60, 250))


@pytest.fixture(scope="module")
def recorded(tmp_path_factory):
    pcap, lines = record_session(str(tmp_path_factory.mktemp("replay")))
    port = [l.split()[2] for l in lines if l.startswith("recorder ")][0]
    return pcap, port


def replay(pcap, port, *client_args, ignore=None):
    """Replays pcap to the session's client; (replay report, client output)."""
    address = "127.0.16.%d" % next(addresses)
    cmd = [ZUDVR_SIM, "--replay", pcap, "--address", address]
    if ignore is not None:
        cmd += ["--replay-ignore", ignore]
    sim = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert sim.stdout.readline().startswith("zudvr-sim: replaying ")
        client = subprocess.run([SESSION, "client", address, port] + list(client_args), capture_output=True,
                                text=True, timeout=60)
        report = sim.stdout.readline().strip()
        assert sim.wait(timeout=60) == (0 if "replay passed" in report else 1)
        return report, client.stdout
    finally:
        if sim.poll() is None:
            sim.kill()
            sim.wait()


def test_recorded_session_replays_against_the_library(recorded):
    pcap, port = recorded
    report, client = replay(pcap, port)
    assert report == "zudvr-sim: replay passed: 12 of 12 connections replayed: the library sent what was captured"
    assert "FAILED" not in client, client
    assert "live bytes: ok" in client and "download: ok (5000)" in client and "record data: ok (3000)" in client


def test_changed_request_is_reported_where_it_first_differs(recorded):
    pcap, port = recorded
    report, client = replay(pcap, port, "--channel", "5")
    # Channel 5 instead of 3: the mask's last byte, in the third connection.
    assert "replay failed: connection 3 (" in report, report
    assert "differ at offset 31 (request 1 (live stream start), channel mask" in report, report
    assert "captured 08 00 00 00 11 00 00 00, received 20 00 00 00 11 00 00 00" in report, report
    assert "live start: FAILED" in client


def shifted_seq(pcap, out):
    """The capture with every request's seq moved by 100 (lengths kept)."""
    with open(pcap, "rb") as f:
        data = bytearray(f.read())
    at, moved = 24, 0
    while at + 16 <= len(data):
        caplen, = struct.unpack_from("<I", data, at + 8)
        frame = at + 16
        tcp = frame + 14 + (data[frame + 14] & 15) * 4
        payload = tcp + (data[tcp + 12] >> 4) * 4
        head = data[payload:payload + 20] if frame + caplen - payload >= 20 else b""
        if head[:7] == b"\0\0\0\x01\0\0\0" and head[12:16] == bytes(4) and \
                20 <= struct.unpack_from(">I", head, 16)[0] <= 500:
            seq, = struct.unpack_from("<I", data, payload + 8)
            struct.pack_into("<I", data, payload + 8, seq + 100)
            moved += 1
        at = frame + caplen
    with open(out, "wb") as f:
        f.write(data)
    return moved


def test_seq_is_left_out_unless_byte_exact(recorded, tmp_path):
    pcap, port = recorded
    changed = str(tmp_path / "seq.pcap")
    assert shifted_seq(pcap, changed) >= 10
    report, _ = replay(changed, port)
    assert "replay passed: 12 of 12" in report, report
    report, _ = replay(changed, port, ignore="none")
    assert "replay failed: connection 1 (" in report, report
    assert "differ at offset 8 (request 1 (identification), header seq" in report, report
    assert "captured 64 00 00 00 00 00 00 00, received 00 00 00 00 00 00 00 00" in report, report


def test_pcapng_of_the_session_replays(recorded, tmp_path):
    pcap, port = recorded
    ng = str(tmp_path / "session.pcapng")
    subprocess.run([TSHARK, "-r", pcap, "-F", "pcapng", "-w", ng], check=True, capture_output=True)
    with open(ng, "rb") as f:
        assert f.read(4) == b"\x0a\x0d\x0d\x0a"
    report, _ = replay(ng, port)
    assert "replay passed: 12 of 12" in report, report


def test_kernel_capture_decodes_and_replays(tmp_path):
    """tcpdump's view of the session (segments as the kernel cut them, TCP
    options, its own file writer) reads as well as the simulator's own."""
    pcap, lines = tcpdump_session(str(tmp_path))
    port = [l.split()[2] for l in lines if l.startswith("recorder ")][0]
    assert fields(pcap, "zudvr.ident.confirm", "zudvr.ident.type") == [["150"]]
    assert fields(pcap, "zumctp.request_line", "zumctp.function") == [["ZU_SRDK_MEDIA_GetAudioAttr"]]
    report, client = replay(pcap, port)
    assert "replay passed: 12 of 12" in report, report
    assert "FAILED" not in client, client
