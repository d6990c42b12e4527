"""LAN discovery and alarms on the fixed ports (run under the lan_ports lock):
a recorder made here answers the probe, another sends an alarm."""
import os
import socket
import struct
import threading

import pytest

import zudvrnet

GROUP, PROBE_PORT, ANSWER_PORT, ALARM_PORT = "224.188.188.188", 39048, 34952, 26880


def datagram(kind, body):
    return struct.pack("<II", kind, zudvrnet.LAN_MARK) + b"RECORDER-TEXT-HE" + body.ljust(80, b"\0")


@pytest.fixture
def responder():
    """A recorder on its own loopback address that answers every probe."""
    address = "127.0.0.%d" % (30 + os.getpid() % 50)
    hear = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    hear.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    hear.bind(("", PROBE_PORT))
    hear.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton(GROUP) + socket.inet_aton("127.0.0.1"))
    hear.settimeout(0.2)
    answer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    answer.bind((address, 0))
    stop = threading.Event()

    def serve():
        while not stop.is_set():
            try:
                probe, sender = hear.recvfrom(2048)
            except OSError:
                continue
            if probe == b"SearchServer":
                answer.sendto(datagram(7, b"recorder one"), ("127.0.0.1", sender[1]))

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    yield address, answer.getsockname()[1]
    stop.set()
    thread.join()
    hear.close()
    answer.close()


def test_discovery_decodes_each_recorder(responder):
    address, port = responder
    found = zudvrnet.discover(seconds=1.5)
    assert [(r.address, r.port) for r in found] == [(address, port)]
    recorder = found[0]
    assert recorder.kind == 7 and recorder.mark == zudvrnet.LAN_MARK
    assert recorder.body.rstrip(b"\0") == b"recorder one"


def test_alarms_by_iterator_and_by_callback():
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.bind(("127.0.0.61", 0))
    with zudvrnet.AlarmListener() as alarms:
        sender.sendto(datagram(3, b"motion on 2"), ("127.0.0.1", ALARM_PORT))
        alarm = alarms.read(timeout=10)
    assert (alarm.address, alarm.kind, alarm.body) == ("127.0.0.61", 3, b"motion on 2")
    got = threading.Event()
    heard = []
    with zudvrnet.AlarmListener(lambda a: (heard.append(a), got.set())):
        sender.sendto(datagram(4, b"door"), ("127.0.0.1", ALARM_PORT))
        assert got.wait(10)
    assert heard[0].body == b"door"
    sender.close()
