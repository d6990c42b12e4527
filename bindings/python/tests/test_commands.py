"""The device commands, each against the simulator, and their errors."""
import datetime as dt

import pytest

import zudvrnet


def test_date_and_time_as_datetime(dvr):
    when = dt.datetime(2026, 12, 25, 17, 30, 5, 250000)
    dvr.set_time(when)
    assert dvr.get_time() == when
    assert len(dvr.time_block()) == 16


def test_colour_and_access_rights_blocks(dvr):
    colour = bytes(range(32))
    dvr.set_channel_colour(colour)
    assert dvr.channel_colour(colour) == colour
    dvr.set_access_rights(b"\x07" * 96)
    assert len(dvr.access_rights()) == 480
    with pytest.raises(ValueError):
        dvr.set_channel_colour(b"\0" * 33)


def test_configuration_block_round_trips(dvr):
    data = bytes(range(256)) * 40
    dvr.write_config_block(data)
    block = dvr.read_config_block()
    assert isinstance(block, zudvrnet.ConfigBlock) and block.data == data


def test_snapshot_is_the_pictures_bytes(dvr):
    picture = dvr.snapshot(2)
    assert len(picture) > 0 and picture != dvr.snapshot(3)
    with pytest.raises(zudvrnet.InvalidArgument):
        dvr.snapshot(99)


def test_video_calendar_is_a_set_of_days(dvr):
    days = dvr.video_calendar(2026, 11)
    word = dvr.video_calendar_word(2026, 11)
    assert days == {dt.date(2026, 11, d) for d in range(1, 31) if word >> (d - 1) & 1}
    assert all(d.month == 11 for d in days)
    with pytest.raises(ValueError):
        dvr.video_calendar(2026, 13)
    with pytest.raises(zudvrnet.NotSupported):
        dvr.log_calendar(2026, 11)


def test_actions_ptz_shutdown_format(dvr):
    dvr.ptz(33, 5, 1)
    dvr.shutdown()
    dvr.format_disk()
    with pytest.raises(zudvrnet.NotSupported):
        with dvr.live(0) as stream:
            stream.set_volume(10)


def test_commands_to_an_answer_cut_short(cutting_server, recorder):
    # A configuration-only handle has no control connection for the media commands.
    with zudvrnet.RemoteConfig.open(recorder["host"], recorder["config_port"]) as cfg:
        assert cfg.get("ZU_SRDK_GUI_GetAttr") is not None
    host, port = cutting_server
    with zudvrnet.RemoteConfig.open(host, port) as cut:
        with pytest.raises(zudvrnet.ZuError) as caught:
            cut.get("GUI_GetAttr")
    assert caught.value.code != 0 and "ZU_OK" not in str(caught.value)


def test_firmware_upgrade_reports_its_progress(dvr, tmp_path):
    firmware = tmp_path / "firmware.bin"
    firmware.write_bytes(bytes(range(256)) * 120)
    seen = []
    upgrade = dvr.upgrade(firmware, progress=lambda sent, size: seen.append((sent, size)))
    with pytest.raises(zudvrnet.Busy):
        dvr.upgrade(firmware)
    assert upgrade.wait(60) == 30720
    assert seen and seen[-1][1] == 30720 and all(a <= b for (a, _), (b, _) in zip(seen, seen[1:]))
    with pytest.raises(zudvrnet.ZuError) as caught:
        dvr.upgrade(tmp_path / "missing.bin")
    assert caught.value.name == "ERR_FILE_OPEN"
