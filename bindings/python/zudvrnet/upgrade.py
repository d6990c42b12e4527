"""Firmware upgrade with its progress."""
import os
import threading
from typing import TYPE_CHECKING, Callable, Optional, Union

from . import _native as n
from ._owned import Owned
from ._tables import STATUS
from ._window import MessageWindow
from .errors import ConnectError, Result, Timeout, ZuError, check, error_for

if TYPE_CHECKING:
    from .device import Device

UPGRADE_MESSAGE = 0x8000 + 0x55  # in the application's range of messages
_FAILED_STATUS = {STATUS[k]: k for k in ("STATUS_FILE_OPEN_FAILED", "STATUS_CONNECT_FAILED", "ZU_STATUS_NO_MEMORY",
                                         "STATUS_FAILED", "STATUS_SEND_FAILED")}


class Upgrade(Owned):
    """A firmware upload on the device's upgrade worker (:meth:`Device.upgrade`).

    ``progress(sent, size)`` is called on the library's delivery thread as
    the bytes go out; :meth:`wait` returns the size once the recorder has
    had the file (12 s after its last byte) or raises why it failed.
    """

    def __init__(self, device: "Device", path: Union[str, "os.PathLike[str]"],
                 progress: Optional[Callable[[int, int], None]]):
        super().__init__("firmware upgrade")
        self.size = 0
        self.sent = 0
        self._done = threading.Event()
        self._error: Optional[ZuError] = None

        def on_message(message: int, wparam: int, lparam: int) -> None:
            if message != UPGRADE_MESSAGE or self._done.is_set():
                return
            if wparam == STATUS["STATUS_FILE_SIZE"]:
                self.size = lparam
            elif wparam == STATUS["STATUS_UPGRADE_PROGRESS"]:
                self.sent = lparam
                if progress:
                    self._failures.call(progress, lparam, self.size)
            elif wparam == STATUS["STATUS_UPGRADE_DONE"]:
                self.sent = lparam
                self._done.set()
            else:
                if wparam in _FAILED_STATUS:
                    self._error = ConnectError("ZU_DVR_NET_UpdateFiletoDvr", Result.ERR_SEND,
                                               "the upload failed: %s" % _FAILED_STATUS[wparam])
                else:
                    self._error = error_for("ZU_DVR_NET_UpdateFiletoDvr", wparam)
                self._done.set()

        # The device's worker may post to the window until the device is closed.
        self._window = device._keep(MessageWindow(lambda *m: self._failures.call(on_message, *m)))
        check("ZU_DVR_NET_UpdateFiletoDvr", n.lib().ZU_DVR_NET_UpdateFiletoDvr(
            device.handle, os.fsencode(path), self._window.handle, UPGRADE_MESSAGE))

    @property
    def done(self) -> bool:
        return self._done.is_set()

    def wait(self, timeout: Optional[float] = None) -> int:
        """Waits for the end of the upload; the file's size in bytes."""
        if not self._done.wait(timeout):
            raise Timeout("ZU_DVR_NET_UpdateFiletoDvr", Result.ERR_RECEIVE,
                          "the upgrade did not end within %s s" % timeout)
        self._pending()
        if self._error:
            raise self._error
        return self.size

    def close(self) -> None:
        # The upload goes on with the device; only closing the device ends it.
        self._closed = True
