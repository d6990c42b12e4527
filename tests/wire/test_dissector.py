"""The dissector against a session the simulator recorded, against the same
session cut at every offset, and against random and hostile bytes."""
import random
import struct

import pytest

from wirelib import (PcapWriter, TcpConnection, faults, fields, ip, record_session, tcp_events, tshark)


@pytest.fixture(scope="module")
def session(tmp_path_factory):
    pcap, lines = record_session(str(tmp_path_factory.mktemp("session")))
    results = {l.split(":")[0]: l for l in lines if ": " in l}
    return pcap, results


def one(rows):
    assert len(rows) == 1, rows
    return rows[0]


def test_open_identification_and_password(session):
    pcap, _ = session
    assert one(fields(pcap, "zudvr.ident.confirm", "zudvr.ident.confirm", "zudvr.ident.type", "zudvr.ident.subtype")) == ["1", "150", "2"]
    assert one(fields(pcap, "zudvr.command == 10", "zudvr.msg_length", "zudvr.ident.one")) == ["28", "1"]
    assert one(fields(pcap, "zudvr.command == 25", "zudvr.user", "zudvr.password", "zudvr.msg_length")) == \
        ["admin", "wire-pw", "84"]
    assert one(fields(pcap, "zudvr.response_to == 25", "zudvr.pack_size", "zudvr.errorcode")) == ["8", "9"]
    # seq counts the library's requests from 0.
    seqs = [int(r[0]) for r in fields(pcap, "zudvr.request", "zudvr.seq")]
    assert seqs[:3] == [0, 1, 2]


def test_live_start_then_stream_data(session):
    pcap, _ = session
    req = one(fields(pcap, "zudvr.command == 3", "zudvr.channel_mask", "zudvr.channel", "zudvr.live.word1",
                     "zudvr.live.word2", "zudvr.live.text1", "zudvr.live.sixteen"))
    assert req == ["0x00000008", "3", "0x00000011", "0x00000022", "main", "16"]
    resp = one(fields(pcap, "zudvr.response_to == 3", "zudvr.pack_size", "zudvr.errorcode", "zudvr.stream_id1"))
    assert resp == ["16", "0", "0x51000003"]
    stream = fields(pcap, 'zudvr.stream_kind == "live stream"', "tcp.stream", "zudvr.stream_offset",
                    "zudvr.stream_length")
    assert len({r[0] for r in stream}) == 1
    # Offsets run on without a gap: nothing of the stream was taken for a message.
    at = 0
    for _, offset, length in stream:
        assert int(offset) == at
        at += int(length)
    assert at >= 20000
    sound = one(fields(pcap, "zudvr.command == 26", "zudvr.stream_id1", "zudvr.sound"))
    assert sound == ["0x51000003", "0"]


def test_remote_call_reassembled_from_several_segments(session):
    pcap, _ = session
    req = one(fields(pcap, "zumctp.request_line", "zumctp.method", "zumctp.function", "zumctp.cseq",
                     "zumctp.func_version", "zumctp.content_length", "zumctp.hdp.count", "zumctp.hdp.length"))
    assert req == ["REMOTE", "ZU_SRDK_MEDIA_GetAudioAttr", "1", "0x00000010", "87", "2", "4|4"]
    reply = one(fields(pcap, "zumctp.status_line", "zumctp.status", "zumctp.reply_to", "zumctp.return_code",
                       "zumctp.hdp.count", "zumctp.hdp.length", "tcp.reassembled.length"))
    assert reply[:5] == ["200", "ZU_SRDK_MEDIA_GetAudioAttr", "0x00000000", "2", "112|4"]
    assert int(reply[5]) > 200
    segments = tshark(pcap, "-Y", "zumctp.status_line", "-T", "fields", "-e", "tcp.segment.count")
    assert int(segments.strip()) == 3


def test_search_download_and_record_data(session):
    pcap, results = session
    found = int(results["search"].split("(")[1].rstrip(")"))
    assert one(fields(pcap, "zudvr.response_to == 9", "zudvr.record_count")) == [str(found)]
    names = one(fields(pcap, "zudvr.response_to == 9", "zudvr.file.name"))[0].split("|")
    assert len(names) == found and "ch02_20261224_wire.264" in names
    assert one(fields(pcap, "zudvr.command == 9", "zudvr.span")) == ["2026-12-24 00:00:00 to 23:59:00"]
    dl = one(fields(pcap, "zudvr.command == 7", "zudvr.file.name", "zudvr.file.word1", "zudvr.file.word2",
                    "zudvr.file.word4", "zudvr.msg_length"))
    assert dl == ["ch02_20261224_wire.264", "0", "2", "5000", "172"]
    total = one(fields(pcap, "zudvr.response_to == 7", "zudvr.total_length"))
    data = fields(pcap, 'zudvr.stream_kind == "file data"', "zudvr.stream_length")
    assert sum(int(r[0]) for r in data) == 5000 == int(total[0])
    rd = one(fields(pcap, "zudvr.command == 33", "zudvr.channel", "zudvr.span", "zudvr.record.three"))
    assert rd == ["1", "2026-12-24 10:00:00 to 10:00:30", "3"]
    total = int(one(fields(pcap, "zudvr.response_to == 33", "zudvr.total_length"))[0])
    data = fields(pcap, 'zudvr.stream_kind == "record data"', "zudvr.stream_length")
    assert sum(int(r[0]) for r in data) == total == int(results["record data"].split("(")[1].rstrip(")"))


def test_talk_both_directions(session):
    pcap, _ = session
    starts = fields(pcap, "zudvr.command == 27 || zudvr.command == 28", "zudvr.command", "zudvr.talk.start",
                    "zudvr.talk.word")
    # The two stops go out on connections of their own, side by side.
    assert [r[:2] for r in starts[:2]] == [["27", "1"], ["28", "1"]]
    assert sorted(r[:2] for r in starts[2:]) == [["27", "0"], ["28", "0"]]
    assert starts[0][2] == "0x00000100|0x00000300|0x00000400|0x00000500|0x00000600"
    sent = fields(pcap, 'zudvr.raw_kind == "audio to the recorder"', "zudvr.stream_length")
    assert sum(int(r[0]) for r in sent) == 300
    assert fields(pcap, 'zudvr.stream_kind == "audio from the recorder"', "tcp.len")


def test_nothing_malformed_in_either_pass(session):
    pcap, _ = session
    for two_pass in (False, True):
        assert faults(pcap, two_pass) == ""
        assert tshark(pcap, "-Y", "zudvr.malformed || zumctp.malformed || _ws.malformed", two_pass=two_pass) == ""
    # The second pass shows what the first did.
    assert fields(pcap, "zudvr", "zudvr.stream_kind", "zudvr.command", two_pass=True) == \
        fields(pcap, "zudvr", "zudvr.stream_kind", "zudvr.command")


def test_capture_cut_at_every_offset(session, tmp_path):
    """Every connection of the session up to each of its byte offsets (the
    first 1,200 bytes of each), in segments that split its messages."""
    pcap, _ = session
    out = PcapWriter(str(tmp_path / "cut.pcap"))
    port = 20000
    for (client, cport, server, sport), events in tcp_events(pcap):
        flat = []
        for up, data in events:
            flat += [(up, b) for b in data]
        for cut in range(0, min(len(flat), 1200) + 1):
            port = port + 1 if port < 60000 else 20000
            c = TcpConnection(out, client, port, server, sport)
            run_up, run = None, bytearray()
            for up, b in flat[:cut]:
                if up != run_up and run:
                    c.send(run_up, bytes(run), mss=97)
                    run = bytearray()
                run_up = up
                run.append(b)
            if run:
                c.send(run_up, bytes(run), mss=97)
            c.fin(True)
    out.close()
    assert faults(str(tmp_path / "cut.pcap")) == ""


def hostile_answers():
    """Recorder answers around the limits, after a request of each command."""
    rng = random.Random(16)
    for code, length in [(3, 104), (7, 172), (9, 40), (10, 28), (14, 20), (15, 44), (25, 84), (32, 500), (33, 40),
                         (34, 20), (8, 152), (27, 44), (28, 44)]:
        block = bytearray(1024 if code == 32 else 500)
        struct.pack_into(">IIIII", block, 0, 1, code, 0, 0, length)
        block[20:60] = bytes(rng.randrange(256) for _ in range(40))
        for pack in (0, 7, 8, 12, 499, 500, 204800, 204801, 0xFFFFFFFF):
            answer = struct.pack("<Ii", pack, rng.choice([0, 0, -1, 9])) + bytes(rng.randrange(256) for _ in range(
                rng.randrange(0, 600)))
            yield bytes(block), answer


def test_random_and_hostile_bytes(tmp_path):
    rng = random.Random(1216)
    path = str(tmp_path / "random.pcap")
    out = PcapWriter(path)
    a, b = ip("127.0.0.1"), ip("127.0.0.2")
    port = 30000
    for server_port in (5000, 8000, 41234):
        for _ in range(150):
            port += 1
            c = TcpConnection(out, a, port, b, server_port)
            for _ in range(rng.randrange(1, 5)):
                c.send(rng.random() < 0.5, bytes(rng.randrange(256) for _ in range(rng.randrange(1, 3000))),
                       mss=rng.randrange(1, 1500))
    for request, answer in hostile_answers():
        for server_port in (5000, 41235):
            port += 1
            c = TcpConnection(out, a, port, b, server_port)
            c.send(True, request, mss=rng.randrange(1, 600))
            c.send(False, answer, mss=rng.randrange(1, 600))
    # Text that looks like MCTP with lengths and counts out of range.
    for text in [b"REMOTE f MCTP/1.0\r\nContent-Length: 99999999\r\n\r\nSegment-Num:1\r\n",
                 b"MCTP/1.0 200 OK\r\nContent-Length:40\r\n\r\nSegment-Num:3\r\nData-Length:-5\r\n\r\nxx",
                 b"MCTP/1.0 200 OK\r\nContent-Length:30\r\n\r\nSegment-Num:2000000000\r\nData-Length:0\r\n\r\n",
                 b"MCTP/1.0\r\nContent-Length: -3\r\n\r\n", b"REMOTE x MCTP/1.0\r\n" + b"A" * 3000,
                 b"MCTP/1.0 200 OK\r\nContent-Length:24\r\n\r\nSegment-Num:1\r\nData-Length:99\r\n\r\n"]:
        port += 1
        c = TcpConnection(out, a, port, b, 8000)
        c.send(False, text, mss=rng.randrange(1, 64))
    for dport in (34952, 39048, 26880):
        for n in (0, 1, 4, 7, 8, 23, 24, 79, 80, 1500):
            out.udp(b, 39048, a, dport, bytes(rng.randrange(256) for _ in range(n)))
    out.close()
    for two_pass in (False, True):
        assert faults(path, two_pass) == ""
    # The hostile heads are marked, not taken for answers.
    marked = fields(path, "zudvr.malformed", "frame.number")
    assert len(marked) > 20


def test_lan_probe_answers_and_alarms(tmp_path):
    path = str(tmp_path / "lan.pcap")
    out = PcapWriter(path)
    rec, me, group = ip("127.0.0.5"), ip("127.0.0.1"), ip("224.188.188.188")
    out.udp(me, 34952, group, 39048, b"SearchServer")
    answer = bytearray(96)
    struct.pack_into("<II", answer, 0, 7, 0x03404324)
    answer[8:18] = b"10.1.2.3\0\0"
    out.udp(rec, 39048, me, 34952, bytes(answer))
    out.udp(rec, 40000, group, 26880, bytes(answer[:80]))
    out.udp(rec, 40000, me, 26880, bytes(answer[:79]))
    out.udp(rec, 40000, me, 26880, bytes(8) + bytes(72))
    out.close()
    rows = fields(path, "zulan", "zulan.kind", "zulan.probe", "zulan.marker", "zulan.address", "zulan.dropped")
    assert rows[0][:2] == ["search probe", "SearchServer"]
    assert rows[1][:4] == ["search answer", "", "0x03404324", "10.1.2.3"]
    assert rows[2][:4] == ["alarm", "", "0x03404324", "10.1.2.3"]
    dropped = fields(path, "zulan.dropped", "frame.number")
    assert [r[0] for r in dropped] == ["4", "5"]
    assert faults(path) == ""
