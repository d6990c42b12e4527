"""Two-way audio: send and receive, by iterator and by callback."""
import threading

import pytest

import zudvrnet


def test_talk_sends_and_receives(dvr):
    with dvr.talk() as talk:
        talk.send(b"\x55" * 4000)
        heard = talk.read(timeout=10)
        assert heard
        with pytest.raises(zudvrnet.Busy):
            dvr.talk()
    heard, got = [], threading.Event()
    with dvr.talk(on_audio=lambda audio: (heard.append(audio), got.set())) as talk:
        talk.send(b"\x01\x02" * 100)
        assert got.wait(10)
    assert all(heard)
