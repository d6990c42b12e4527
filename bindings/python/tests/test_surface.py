"""The package covers the header: every export declared, every result code named."""
import re

import zudvrnet
from zudvrnet import _native


def test_every_export_is_declared(header_text):
    exports = set(re.findall(r"\bZU_API\b[^;]*?\b((?:ZU_DVR_NET_|ZU_SRDK_)\w+)\s*\(", header_text))
    assert len(exports) == 132
    declared = set(_native.SIGNATURES) | {"ZU_SRDK_" + name for name in zudvrnet.CATALOGUE}
    assert exports == declared


def test_every_result_code_has_the_headers_value(header_text):
    defined = {name: int(value, 16) for name, value in
               re.findall(r"#define (ZU_OK|ERR_\w+)\s+\(?(?:\(ZuResult\))?(0x[0-9A-Fa-f]+|0)", header_text)}
    defined["ZU_OK"] = 0
    assert defined == zudvrnet.RESULT_CODES


def test_result_names():
    assert zudvrnet.result_name(0x80060000 - (1 << 32)) == "ERR_INVALID_ARG"  # as a signed result
    assert zudvrnet.result_name(0x1234) == "0x00001234"
    error = zudvrnet.ZuError("ZU_DVR_NET_StopRealAV", 0x80F00009)
    assert error.name == "ERR_NOT_SUPPORTED" and "ZU_DVR_NET_StopRealAV" in str(error)


def test_versions_and_names():
    assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", zudvrnet.sdk_version())
    assert zudvrnet.srdk_version()
    assert zudvrnet.host_by_name("127.0.0.1") == "127.0.0.1"
