"""Remote configuration: every ZU_SRDK_ setting by its name, from the public catalogue.

Names are given with or without their ``ZU_SRDK_`` prefix.  Records travel
as bytes of the catalogue's size, arrays as lists of such entries, ports as
ints; the fields inside are the recorder's.
"""
import ctypes
from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence, Union

from . import _native as n
from ._tables import MAX_BOUNDED_ENTRIES, NETDEV_BLOCK_SIZE, SETTINGS, SHAPES
from .errors import ConnectError, Result, check

NETDEV_SIZE = NETDEV_BLOCK_SIZE


@dataclass(frozen=True)
class Setting:
    """One function of the catalogue: its export name, argument shape and structure size."""
    name: str
    shape: str
    size: int

    @property
    def reads(self) -> bool:
        return self.shape.endswith("Get") or self.shape in ("BoundedCopy", "FixedCount", "ListGetNoCount", "Add")


CATALOGUE: Dict[str, Setting] = {name: Setting(name, shape, size) for name, shape, size in SETTINGS}

_CTYPES = {"int32_t": ctypes.c_int32, "int32_t*": n.c_int32_p, "uint16_t": ctypes.c_uint16,
           "uint16_t*": n.c_uint16_p, "void*": ctypes.c_void_p, "const void*": ctypes.c_void_p}
# Each shape's argument list as the public header types it.
_ARGUMENTS = {shape: [_CTYPES[t] for t in types] for shape, types in SHAPES.items()}

Value = Union[bytes, List[bytes], int, None]


def setting(name: str) -> Setting:
    """The catalogue's entry for ``name`` (KeyError for a name it does not have)."""
    full = name if name.startswith("ZU_SRDK_") else "ZU_SRDK_" + name
    return CATALOGUE[full]


def _record(value: Optional[bytes], size: int) -> "ctypes.Array[ctypes.c_char]":
    data = bytes(value or b"")
    if len(data) > size:
        raise ValueError("a record of this setting is %d bytes, not %d" % (size, len(data)))
    return ctypes.create_string_buffer(data.ljust(size, b"\0"), max(size, 1))


class ConfigMixin:
    """The settings calls, for any handle that serves them."""
    handle: int

    def _call(self, s: Setting, *args):
        fn = n.lib().srdk(s.name, [n.DeviceHandle] + _ARGUMENTS[s.shape])
        check(s.name, fn(self.handle, *args), minus_one=ConnectError)

    def get(self, name: str, count: int = 1, index: int = 0, netdev: bytes = b"") -> Value:
        """Reads a setting: an array shape gives a list of up to ``count``
        entries (bytes each), a port an int, the others one record (bytes)."""
        self._pending()
        s = setting(name)
        if s.shape in ("IndexedArrayGet", "ArrayGet", "BoundedCopy", "FixedCount", "ListGetNoCount"):
            room = MAX_BOUNDED_ENTRIES if s.shape == "FixedCount" else count
            if s.shape == "BoundedCopy":
                count = room = min(count, MAX_BOUNDED_ENTRIES)
            buffer = ctypes.create_string_buffer(max(room * s.size, 1))
            got = ctypes.c_int32(count)
            head = [index] if s.shape in ("IndexedArrayGet", "BoundedCopy", "FixedCount") else []
            self._call(s, *head, buffer, ctypes.byref(got))
            entries = min(got.value, room)
            return [buffer.raw[i * s.size:(i + 1) * s.size] for i in range(max(entries, 0))]
        if s.shape in ("RecordGet", "IndexedRecordGet"):
            buffer = _record(b"", s.size)
            self._call(s, *([index] if s.shape == "IndexedRecordGet" else []), buffer)
            return buffer.raw[:s.size]
        if s.shape == "PortGet":
            port = ctypes.c_uint16()
            self._call(s, ctypes.byref(port))
            return port.value
        if s.shape == "PairGet":
            buffer = _record(b"", s.size)
            self._call(s, _record(netdev, NETDEV_SIZE), buffer)
            return buffer.raw[:s.size]
        raise ValueError("%s does not read (its shape is %s)" % (s.name, s.shape))

    def set(self, name: str, value: Value = None, index: int = 0, netdev: bytes = b"") -> Optional[int]:
        """Writes a setting: arrays take a list of entries, records bytes, ports
        and deletes an int; an add returns the recorder's id of the new entry."""
        self._pending()
        s = setting(name)
        if s.shape in ("IndexedArraySet", "ArraySet"):
            entries: Sequence[bytes] = list(value or [])  # type: ignore[arg-type]
            blob = b"".join(bytes(_record(e, s.size).raw[:s.size]) for e in entries)
            buffer = ctypes.create_string_buffer(blob, max(len(blob), 1))
            self._call(s, *([index] if s.shape == "IndexedArraySet" else []), buffer, len(entries))
        elif s.shape in ("RecordSet", "IndexedRecordSet"):
            self._call(s, *([index] if s.shape == "IndexedRecordSet" else []), _record(value, s.size))  # type: ignore
        elif s.shape == "PairSet":
            self._call(s, _record(netdev, NETDEV_SIZE), _record(value, s.size))  # type: ignore[arg-type]
        elif s.shape == "Add":
            new_id = ctypes.c_int32()
            self._call(s, _record(value, s.size), ctypes.byref(new_id))  # type: ignore[arg-type]
            return new_id.value
        elif s.shape in ("PortSet", "Delete"):
            self._call(s, int(value))  # type: ignore[arg-type]
        elif s.shape == "None":
            self._call(s)
        else:
            raise ValueError("%s does not write (its shape is %s)" % (s.name, s.shape))
        return None

    def call(self, name: str) -> None:
        """An action without arguments (SYS_USERMNG_Enable, DEV_SaveFlash, ...)."""
        self.set(name)


class RemoteConfig(ConfigMixin):
    """A recorder opened for remote configuration only (nothing travels
    until the first call; credentials are not checked)."""

    def __init__(self, address: str, port: int = 8000, user: str = "", password: str = ""):
        from ._callbacks import CallbackFailures
        self._failures = CallbackFailures("remote configuration")
        handle = n.lib().ZU_SRDK_Open_Device(address.encode(), port, user.encode(), password.encode(), 0)
        if not handle:
            check("ZU_SRDK_Open_Device", Result.ERR_INVALID_ARG)
        self._handle: Optional[int] = handle

    @classmethod
    def open(cls, address: str, port: int = 8000, user: str = "", password: str = "") -> "RemoteConfig":
        return cls(address, port, user, password)

    def _pending(self) -> None:
        self._failures.raise_pending()

    @property
    def handle(self) -> int:  # type: ignore[override]
        if not self._handle:
            raise ValueError("the configuration handle is closed")
        return self._handle

    def close(self) -> None:
        if self._handle:
            handle, self._handle = self._handle, None
            check("ZU_SRDK_Close_Device", n.lib().ZU_SRDK_Close_Device(handle))

    def __enter__(self) -> "RemoteConfig":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()
