"""The LAN search and alarms of zudvr against its embedded recorder, as
tcpdump sees them on lo, decoded by the dissector."""
import json
import os
import shutil
import subprocess

import pytest

from wirelib import faults, fields

ZUDVR = os.environ.get("ZUDVR")


def capture_lan(tmp_path, *command):
    tcpdump = shutil.which("tcpdump")
    if not tcpdump or os.environ.get("ZU_IN_NETNS") != "1":
        pytest.skip("needs tcpdump inside the test's network namespace")
    pcap = str(tmp_path / "lan.pcap")
    dump = subprocess.Popen([tcpdump, "--immediate-mode", "-Z", "root", "-U", "-s", "0", "-i", "lo", "-w", pcap,
                             "udp and (port 34952 or port 39048 or port 26880)"], stderr=subprocess.PIPE, text=True)
    try:
        assert "listening on lo" in dump.stderr.readline()
        run = subprocess.run([ZUDVR] + list(command), capture_output=True, text=True, timeout=60,
                             cwd=os.path.dirname(ZUDVR))
        assert run.returncode == 0, run.stderr
    finally:
        dump.terminate()
        dump.wait(timeout=30)
    return pcap, json.loads(run.stdout)


def test_search_probe_and_answers(tmp_path):
    pcap, found = capture_lan(tmp_path, "discover", "--sim", "--seconds", "1", "--json")
    rows = fields(pcap, "zulan", "zulan.kind", "zulan.probe", "zulan.marker", "ip.src", "udp.dstport")
    probes = [r for r in rows if r[0] == "search probe"]
    answers = [r for r in rows if r[0] == "search answer"]
    assert probes and all(r[1] == "SearchServer" and r[4] == "39048" for r in probes)
    assert len(answers) == len(found["recorders"]) >= 1
    assert all(r[2] == "0x03404324" and r[4] == "34952" for r in answers)
    # The library writes the sender's address over bytes 8 to 23; the wire has the recorder's own.
    assert {r[3] for r in answers} == {rec["address"] for rec in found["recorders"]}
    assert fields(pcap, "zulan.dropped", "frame.number") == []
    assert faults(pcap) == ""


def test_alarm_datagrams(tmp_path):
    pcap, heard = capture_lan(tmp_path, "alarms", "--sim", "--seconds", "1", "--json")
    rows = fields(pcap, "zulan", "zulan.kind", "zulan.marker", "zulan.address", "zulan.word")
    assert len(rows) == len(heard["alarms"]) >= 1
    assert all(r[0] == "alarm" and r[1] == "0x03404324" for r in rows)
    # The first word of each alarm as the library handed it to the application.
    assert [int(r[3], 16) for r in rows] == [int.from_bytes(bytes.fromhex(a["data"][:8]), "little")
                                             for a in heard["alarms"]]
    assert fields(pcap, "zulan.dropped", "frame.number") == []
    assert faults(pcap) == ""
