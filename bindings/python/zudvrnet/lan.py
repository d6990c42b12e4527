"""Recorders on the local network: discovery and alarms."""
import ctypes
import struct
import time
from dataclasses import dataclass
from typing import Callable, List, Optional

from . import _native as n
from ._callbacks import Mailbox, MailboxReader
from ._owned import Owned
from ._window import MessageWindow
from .errors import check

LAN_BUFFER_SIZE, LAN_SENDER_OFFSET = 1024, 8
LAN_MARK = 0x03404324
DISCOVERY_MESSAGE, ALARM_MESSAGE = 0x8000 + 0x4C, 0x8000 + 0x4D


@dataclass(frozen=True)
class LanMessage:
    """A datagram of a recorder as the listener delivered it.

    ``address`` is the sender's IPv4 address and ``port`` its UDP port;
    ``kind`` is the first 32-bit word (little-endian), ``mark`` the second
    (always LAN_MARK); ``body`` the bytes after the sender's address field
    (from byte 24), trailing zeros left off; ``data`` the whole datagram as
    delivered (the address field written by the library)."""
    address: str
    port: int
    kind: int
    mark: int
    body: bytes
    data: bytes


def _decode(wparam: int, lparam: int) -> LanMessage:
    buffer = ctypes.string_at(wparam, LAN_BUFFER_SIZE).rstrip(b"\0")
    sender = ctypes.string_at(lparam, 16)
    padded = buffer.ljust(24, b"\0")
    address = padded[LAN_SENDER_OFFSET:24].split(b"\0", 1)[0].decode("ascii", "replace")
    kind, mark = struct.unpack_from("<II", padded)
    return LanMessage(address, struct.unpack_from(">H", sender, 2)[0], kind, mark, buffer[24:], buffer)


class _Listener(Owned, MailboxReader[LanMessage]):
    _reader_kind = "listener"

    def __init__(self, what: str, export: str, message: int, callback: Optional[Callable[[LanMessage], None]]):
        super().__init__(what)
        self._export, self._message = export, message
        self._mailbox = None if callback else Mailbox(256)
        self.received: List[LanMessage] = []

        def on_message(msg: int, wparam: int, lparam: int) -> None:
            if msg != message or not wparam or not lparam or self._closed:
                return
            item = _decode(wparam, lparam)
            self.received.append(item)
            if callback:
                self._failures.call(callback, item)
            else:
                self._mailbox.put(item)

        # The listener keeps the window until a later call replaces it.
        self._window = MessageWindow(on_message).keep_forever()
        check(export, getattr(n.lib(), export)(self._window.handle, message))

    def close(self) -> None:
        """Stops the delivery (the library's listener goes on, dropping what it hears)."""
        if self._closed:
            return
        self._closed = True
        if self._mailbox:
            self._mailbox.close()
        getattr(n.lib(), self._export)(None, 0)


class AlarmListener(_Listener):
    """Receives the recorders' alarms (UDP port 26880, group 224.188.188.188):
    by ``callback(LanMessage)`` on the library's listener thread, or by
    iterating the listener (sync or async).  Only one listener of alarms
    delivers at a time: a new one replaces the last."""

    def __init__(self, callback: Optional[Callable[[LanMessage], None]] = None):
        super().__init__("alarm listener", "ZU_DVR_NET_SetAlarmMsg", ALARM_MESSAGE, callback)


class Discovery(_Listener):
    """The answers to a search probe (:func:`discover` waits for them)."""

    def __init__(self, callback: Optional[Callable[[LanMessage], None]] = None):
        super().__init__("discovery", "ZU_DVR_NET_SearchServer", DISCOVERY_MESSAGE, callback)


def discover(seconds: float = 2.0) -> List[LanMessage]:
    """Sends one search probe and returns the recorders that answered within
    ``seconds``: one LanMessage per address (its first answer)."""
    with Discovery() as search:
        deadline = time.monotonic() + seconds
        found = {}
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            try:
                answer = search.read(left)
            except TimeoutError:
                break
            if answer is None:
                break
            found.setdefault(answer.address, answer)
        return list(found.values())
