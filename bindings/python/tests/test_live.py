"""Live streams: by callback, as iterators (sync and async), lost, refused;
callback exceptions and callback lifetimes."""
import asyncio
import gc
import threading

import pytest

import zudvrnet

ENOUGH = 150000


def test_blocks_reach_a_callback_that_survives_collection(dvr):
    got, enough = [], threading.Event()

    def on_block(block):
        got.append(block)
        if sum(map(len, got)) >= ENOUGH:
            enough.set()

    with dvr.live(3, on_block) as stream:
        del on_block
        gc.collect()  # the ctypes callback is held by the device, not by this frame
        assert enough.wait(20)
    count = len(got)
    assert not stream.lost
    assert len(got) == count  # nothing once closed


def test_a_stream_iterates_and_ends_when_the_recorder_cuts_it(dvr):
    lost = threading.Event()
    received = 0
    with dvr.live(5, on_lost=lost.set) as stream:
        for block in stream:
            received += len(block)
        assert stream.lost and lost.is_set()
    assert 0 < received <= 50000


def test_async_iteration(dvr):
    async def read():
        received = 0
        with dvr.live(2) as stream:
            async for block in stream:
                received += len(block)
                if received >= ENOUGH:
                    break
        return received

    assert asyncio.run(asyncio.wait_for(read(), 20)) >= ENOUGH


def test_a_refused_channel_is_the_recorders_error(dvr):
    with pytest.raises(zudvrnet.RecorderError) as caught:
        dvr.live(6)
    assert caught.value.code == 0x1234
    with pytest.raises(zudvrnet.InvalidArgument):
        dvr.live(99)


def test_a_callbacks_exception_is_raised_at_the_next_call(dvr):
    calls, again = [], threading.Event()

    def broken(block):
        calls.append(block)
        if len(calls) == 2:  # the first call's exception has been taken by now
            again.set()
        raise RuntimeError("bad block")

    stream = dvr.live(4, broken)
    assert again.wait(20)
    with pytest.raises(zudvrnet.CallbackError) as caught:
        stream.sound(True)
    assert isinstance(caught.value.__cause__, RuntimeError)
    stream.close()


def test_a_second_start_of_a_channel_is_busy(dvr):
    with dvr.live(1):
        with pytest.raises(zudvrnet.Busy):
            dvr.live(1)
