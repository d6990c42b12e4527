"""Opening a simulated recorder, streaming live, configuring it."""
import gc
import threading

import pytest

import zudvrnet
from conftest import PASSWORD


def test_wrong_password_raises_with_the_result(recorder):
    with pytest.raises(zudvrnet.ZuError) as caught:
        zudvrnet.Device.open(recorder["host"], recorder["port"], "admin", "wrong")
    assert caught.value.function == "ZU_DVR_NET_Open_Device"


def test_unreachable_port_raises(recorder):
    with pytest.raises(zudvrnet.ZuError):
        zudvrnet.Device.open(recorder["host"], 1, "admin", PASSWORD)


def test_live_stream_reaches_a_python_callback_that_survives_collection(recorder):
    got, enough = [], threading.Event()

    def on_data(channel, data):
        got.append((channel, len(data) if data else None))
        if sum(n or 0 for _, n in got) >= 200000:
            enough.set()

    with zudvrnet.Device.open(recorder["host"], recorder["port"], "admin", PASSWORD) as dvr:
        assert dvr.device_type != 0
        dvr.on_live(3, on_data)
        gc.collect()  # the ctypes callback is held by the device, not by this frame
        dvr.start_live(3)
        assert enough.wait(20)
        dvr.stop_live(3)
        with pytest.raises(zudvrnet.ZuError):
            dvr.start_live(99)
    assert {channel for channel, _ in got} == {3}


def test_configuration_round_trips_by_shape(recorder):
    with zudvrnet.RemoteConfig.open(recorder["host"], recorder["config_port"]) as cfg:
        cfg.set("GUI_SetAttr", b"\x01" * 40)
        assert cfg.get("GUI_GetAttr") == b"\x01" * 40
        entries = [bytes([i]) * 56 for i in range(3)]
        cfg.set("MEDIA_SetAudioAttr", entries, index=2)
        assert cfg.get("MEDIA_GetAudioAttr", count=3, index=2) == entries
        cfg.set("NET_SetWebServerPort", 8080)
        assert cfg.get("NET_GetWebServerPort") == 8080
        assert len(cfg.get("NET_GetEmailAttr")) == 3376
        with pytest.raises(KeyError):
            cfg.get("NET_GetNothing")
