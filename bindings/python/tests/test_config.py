"""Settings by name from the public catalogue, on both kinds of handle."""
import pytest

import zudvrnet


def test_catalogue_rows_are_typed():
    email = zudvrnet.setting("NET_GetEmailAttr")
    assert email == zudvrnet.CATALOGUE["ZU_SRDK_NET_GetEmailAttr"]
    assert (email.shape, email.size, email.reads) == ("RecordGet", 3376, True)
    assert len(zudvrnet.CATALOGUE) == 87
    with pytest.raises(KeyError):
        zudvrnet.setting("NET_GetNothing")


def test_settings_round_trip_by_shape(recorder):
    with zudvrnet.RemoteConfig.open(recorder["host"], recorder["config_port"]) as cfg:
        cfg.set("GUI_SetAttr", b"\x01" * 40)
        assert cfg.get("GUI_GetAttr") == b"\x01" * 40
        entries = [bytes([i]) * 56 for i in range(3)]
        cfg.set("MEDIA_SetAudioAttr", entries, index=2)
        assert cfg.get("MEDIA_GetAudioAttr", count=3, index=2) == entries
        cfg.set("ZU_SRDK_NET_SetWebServerPort", 8080)
        assert cfg.get("NET_GetWebServerPort") == 8080
        cfg.set("ALARM_SetAlarmInSchedule", b"\x09" * 96, index=1)
        assert cfg.get("ALARM_GetAlarmInSchedule", index=1) == b"\x09" * 96
        assert len(cfg.get("MEDIA_GetVideoAttr")) <= 16
        user = cfg.set("SYS_USERMNG_AddUser", b"alice".ljust(728, b"\0"))
        assert isinstance(user, int)
        cfg.set("SYS_USERMNG_DelUser", user)
        cfg.call("DEV_SaveFlash")
        with pytest.raises(ValueError):
            cfg.get("GUI_SetAttr")


def test_a_media_device_serves_the_settings_too(dvr):
    assert len(dvr.get("NET_GetEmailAttr")) == 3376


def test_an_unreachable_configuration_port_is_a_connect_error(recorder):
    with zudvrnet.RemoteConfig.open(recorder["host"], 1) as cfg:
        with pytest.raises(zudvrnet.ConnectError):
            cfg.get("GUI_GetAttr")
