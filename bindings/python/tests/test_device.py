"""Opening a recorder: accepted, refused (the recorder's answer, 0 included),
unreachable, and an answer cut short."""
import pytest

import zudvrnet
from conftest import PASSWORD


def test_open_gives_the_recorders_identity_and_answer(recorder):
    with zudvrnet.Device.open(recorder["host"], recorder["port"], "guest", PASSWORD) as dvr:
        assert dvr.device_type != 0 and dvr.login_answer == 10
        assert dvr.check_password("admin", PASSWORD) == 9
        assert dvr.check_password("admin", "wrong") not in zudvrnet.ACCEPTED_ANSWERS
    assert dvr.closed
    with pytest.raises(ValueError):
        dvr.snapshot(0)


@pytest.mark.parametrize("user, password", [("admin", "wrong"), ("nobody", PASSWORD)])
def test_a_refused_login_carries_the_answer(recorder, user, password):
    with pytest.raises(zudvrnet.LoginRefused) as caught:
        zudvrnet.Device.open(recorder["host"], recorder["port"], user, password)
    error = caught.value
    assert error.function == "ZU_DVR_NET_Open_Device"
    assert error.answer not in zudvrnet.ACCEPTED_ANSWERS
    if user == "nobody":
        assert error.answer == 0
    assert "ZU_OK" not in str(error) and "refused" in str(error)


def test_an_unreachable_recorder_is_a_connect_error(recorder):
    with pytest.raises(zudvrnet.ConnectError) as caught:
        zudvrnet.Device.open(recorder["host"], 1, "admin", PASSWORD)
    assert caught.value.name == "ERR_CONNECT_PROBE"


def test_an_answer_cut_short_is_a_connect_error(cutting_server):
    host, port = cutting_server
    with pytest.raises(zudvrnet.ConnectError) as caught:
        zudvrnet.Device.open(host, port, "admin", PASSWORD)
    assert caught.value.name == "ERR_RECEIVE"


def test_arguments_the_library_refuses(recorder):
    with pytest.raises(zudvrnet.InvalidArgument):
        zudvrnet.Device.open(recorder["host"], recorder["port"], "u" * 40, PASSWORD)
