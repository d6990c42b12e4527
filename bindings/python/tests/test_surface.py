"""The package covers the header: every export declared, the tables generated
from the header and the catalogue, every result code's exception of its kind."""
import os
import re
import subprocess
import sys

import pytest

import zudvrnet
from zudvrnet import _native, errors


def test_every_export_is_declared(include_dir):
    with open(os.path.join(include_dir, "ZuDvrNet.h")) as f:
        header = f.read()
    exports = set(re.findall(r"\bZU_API\b[^;]*?\b((?:ZU_DVR_NET_|ZU_SRDK_)\w+)\s*\(", header))
    assert len(exports) == 132
    assert exports == set(_native.SIGNATURES) | set(zudvrnet.CATALOGUE)


def test_tables_are_what_the_header_and_catalogue_give(include_dir):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    subprocess.run([sys.executable, os.path.join(here, "tools", "generate_tables.py"), "--check", include_dir,
                    os.path.join(here, "zudvrnet", "_tables.py")], check=True)


@pytest.mark.parametrize("code, kind", [
    (zudvrnet.Result.ERR_CONNECT, zudvrnet.ConnectError),
    (zudvrnet.Result.ERR_RECEIVE, zudvrnet.ConnectError),
    (zudvrnet.Result.ERR_VSCP_RECV_TIMEOUT, zudvrnet.Timeout),
    (zudvrnet.Result.ERR_NOT_SUPPORTED, zudvrnet.NotSupported),
    (zudvrnet.Result.ERR_MCTP_NOT_FOUND, zudvrnet.NotSupported),
    (zudvrnet.Result.ERR_INVALID_ARG, zudvrnet.InvalidArgument),
    (zudvrnet.Result.ERR_BUSY, zudvrnet.Busy),
    (zudvrnet.Result.ERR_MCTP_MISMATCH, zudvrnet.ZuError),
    (0x1234, zudvrnet.RecorderError),
    (-1, zudvrnet.RecorderError),
])
def test_each_code_raises_its_kind(code, kind):
    error = errors.error_for("ZU_DVR_NET_Snapshot", code)
    assert type(error) is kind
    assert error.code == code & 0xFFFFFFFF
    assert "ZU_OK" not in str(error)
    assert error.name == (zudvrnet.result_name(code) or "0x%08X" % (code & 0xFFFFFFFF))


def test_results_by_name_from_signed_and_unsigned_words():
    assert zudvrnet.result_name(0x80060000 - (1 << 32)) == "ERR_INVALID_ARG"
    assert zudvrnet.result_name(0x1234) is None
    assert zudvrnet.Result.ERR_LAN_BIND == 0x10000018
    assert "could not be bound" in zudvrnet.result_text(zudvrnet.Result.ERR_LAN_BIND)
    with pytest.raises(AssertionError):
        errors.error_for("anything", 0)
    errors.check("anything", 0)


def test_versions_names_and_digests(tmp_path):
    import hashlib
    assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", zudvrnet.sdk_version())
    assert zudvrnet.srdk_version()
    assert zudvrnet.host_by_name("127.0.0.1") == "127.0.0.1"
    with pytest.raises(zudvrnet.ConnectError) as caught:
        zudvrnet.host_by_name("a..b")
    assert caught.value.name == "ERR_BAD_ADDRESS"
    blob = bytes(range(256)) * 300
    path = tmp_path / "blob.bin"
    path.write_bytes(blob)
    digest = hashlib.md5(blob).hexdigest()
    assert zudvrnet.md5(blob) == zudvrnet.md5(path) == digest
    assert zudvrnet.md5(b"") == hashlib.md5(b"").hexdigest()
    with pytest.raises(FileNotFoundError):
        zudvrnet.md5(tmp_path / "missing")


def test_each_shape_passes_the_arguments_the_header_declares(include_dir):
    from zudvrnet import config
    with open(os.path.join(include_dir, "ZuDvrNet.h")) as f:
        header = f.read()
    declared = {name: [a.strip() for a in args.split(",")] for name, args in
                re.findall(r"ZU_API ZuResult ZU_STDCALL (ZU_SRDK_\w+)\(([^)]*)\)", header)}
    for name, s in zudvrnet.CATALOGUE.items():
        arguments = declared[name][1:]
        assert len(arguments) == len(config._ARGUMENTS[s.shape]), name
