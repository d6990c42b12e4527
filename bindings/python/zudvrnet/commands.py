"""The recorder's device commands: PTZ, configuration block, shutdown, colour,
date and time, access rights, snapshot, calendars, disk format."""
import calendar
import ctypes
import datetime as dt
import struct
from dataclasses import dataclass
from typing import TYPE_CHECKING, FrozenSet

from . import _native as n
from .errors import check

if TYPE_CHECKING:
    from .device import Device

SNAPSHOT_ROOM = 204792
COLOUR_SIZE, TIME_SIZE, ACCESS_WRITE_SIZE, ACCESS_READ_SIZE = 32, 16, 96, 480


@dataclass(frozen=True)
class ConfigBlock:
    """The recorder's whole configuration block: its bytes and the number it sent as text with them."""
    data: bytes
    text_number: int = 0


def _block(data: bytes, size: int, what: str) -> "ctypes.Array[ctypes.c_char]":
    data = bytes(data)
    if len(data) > size:
        raise ValueError("%s is a block of %d bytes, not %d" % (what, size, len(data)))
    return ctypes.create_string_buffer(data.ljust(size, b"\0"), size)


def _dvr_date(year: int, month: int) -> n.DvrDate:
    if not 2000 <= year < 2100 or not 1 <= month <= 12:
        raise ValueError("the recorder's calendars cover 2000-01 to 2099-12, not %04d-%02d" % (year, month))
    return n.DvrDate(year - 2000, month, 1)


class CommandsMixin:
    handle: int

    def ptz(self: "Device", channel: int, action: int, value: int = 0) -> None:
        """Sends a pan, tilt or zoom action (two words, as the recorder defines them) for ``channel``."""
        self._pending()
        words = (ctypes.c_int32 * 2)(action, value)
        check("ZU_DVR_NET_PZTAction", n.lib().ZU_DVR_NET_PZTAction(self.handle, words, channel, 0))

    def read_config_block(self: "Device") -> ConfigBlock:
        """Reads the recorder's whole configuration block."""
        self._pending()
        block = n.ConfigBlock()
        check("ZU_DVR_NET_GetAllConfigParaEx", n.lib().ZU_DVR_NET_GetAllConfigParaEx(self.handle, ctypes.byref(block)))
        return ConfigBlock(ctypes.string_at(block.data, block.size) if block.size > 0 else b"", block.textNumber)

    def write_config_block(self: "Device", data: bytes) -> None:
        """Writes the recorder's whole configuration block."""
        self._pending()
        buffer = ctypes.create_string_buffer(bytes(data), max(len(data), 1))
        block = n.ConfigBlock(0, len(data), 0, ctypes.cast(buffer, ctypes.c_void_p))
        check("ZU_DVR_NET_SetAllConfigParaEx", n.lib().ZU_DVR_NET_SetAllConfigParaEx(self.handle, ctypes.byref(block)))

    def shutdown(self: "Device", mode: int = 0) -> None:
        """Orders the recorder to shut down (``mode`` as the recorder defines it)."""
        self._pending()
        check("ZU_DVR_NET_ShutDownMachine", n.lib().ZU_DVR_NET_ShutDownMachine(self.handle, mode))

    def _exchange(self: "Device", function: str, data: bytes, size: int, room: int = 0) -> bytes:
        self._pending()
        buffer = _block(data, max(size, room), function)
        check(function, getattr(n.lib(), function)(self.handle, buffer))
        return buffer.raw[:size]

    def channel_colour(self: "Device", request: bytes) -> bytes:
        """A channel's colour settings: ``request`` is the 32-byte block that names the channel."""
        return self._exchange("ZU_DVR_NET_GetChannelColor", request, COLOUR_SIZE)

    def set_channel_colour(self: "Device", block: bytes) -> None:
        """Writes a channel's colour settings (the recorder's 32-byte block)."""
        self._exchange("ZU_DVR_NET_SetChannelColor", block, COLOUR_SIZE)

    def time_block(self: "Device") -> bytes:
        """The recorder's date and time as its 16-byte block."""
        return self._exchange("ZU_DVR_NET_GetDeviceDataTime", b"", TIME_SIZE)

    def set_time_block(self: "Device", block: bytes) -> None:
        self._exchange("ZU_DVR_NET_SetDeviceDataTime", block, TIME_SIZE)

    def get_time(self: "Device") -> dt.datetime:
        """The recorder's date and time (its block read as the platform's 16-byte
        date-time record: year, month, weekday, day, hour, minute, second, milliseconds)."""
        year, month, _weekday, day, hour, minute, second, ms = struct.unpack("<8H", self.time_block())
        return dt.datetime(year, month, day, hour, minute, second, ms * 1000)

    def set_time(self: "Device", when: dt.datetime) -> None:
        """Sets the recorder's date and time (a naive datetime, the recorder's local time)."""
        self.set_time_block(struct.pack("<8H", when.year, when.month, when.isoweekday() % 7, when.day, when.hour,
                                        when.minute, when.second, when.microsecond // 1000))

    def access_rights(self: "Device", request: bytes = b"") -> bytes:
        """Reads the access rights: the 480-byte block (``request`` as the recorder wants it sent)."""
        return self._exchange("ZU_DVR_NET_GetAccessRight", request, ACCESS_READ_SIZE)

    def set_access_rights(self: "Device", block: bytes) -> None:
        """Writes the access rights (a 96-byte block)."""
        self._exchange("ZU_DVR_NET_SetAccessRight", block, ACCESS_WRITE_SIZE)

    def snapshot(self: "Device", channel: int) -> bytes:
        """A picture of ``channel``, as the recorder encodes it (JPEG on the served recorders)."""
        self._pending()
        buffer = ctypes.create_string_buffer(SNAPSHOT_ROOM)
        length = ctypes.c_int32(0)
        check("ZU_DVR_NET_Snapshot", n.lib().ZU_DVR_NET_Snapshot(self.handle, channel, buffer, ctypes.byref(length)))
        return buffer.raw[:length.value]

    def video_calendar_word(self: "Device", year: int, month: int) -> int:
        """The recorder's calendar word of a month, as it sent it."""
        self._pending()
        word = ctypes.c_int32(0)
        check("ZU_DVR_NET_GetVideoFileCalendar",
              n.lib().ZU_DVR_NET_GetVideoFileCalendar(self.handle, _dvr_date(year, month), 0, ctypes.byref(word)))
        return word.value & 0xFFFFFFFF

    def video_calendar(self: "Device", year: int, month: int) -> FrozenSet[dt.date]:
        """The days of a month with recordings (bit n - 1 of the recorder's word for day n)."""
        word = self.video_calendar_word(year, month)
        days = calendar.monthrange(year, month)[1]
        return frozenset(dt.date(year, month, d) for d in range(1, days + 1) if word >> (d - 1) & 1)

    def log_calendar(self: "Device", year: int, month: int, text: str = "log") -> None:
        """The log calendar; no served recorder has one (NotSupported)."""
        self._pending()
        check("ZU_DVR_NET_GetLogCalendar",
              n.lib().ZU_DVR_NET_GetLogCalendar(self.handle, _dvr_date(year, month), text.encode()))

    def format_disk(self: "Device", argument: int = 0, second: int = 0) -> None:
        """Starts formatting the recorder's disk (on the device's format worker;
        Busy while one runs).  No report of its outcome comes back."""
        self._pending()
        words = (ctypes.c_int32 * 2)(argument, second)
        check("ZU_DVR_NET_FormatHdd", n.lib().ZU_DVR_NET_FormatHdd(self.handle, words))
