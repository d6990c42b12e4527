"""A recorder opened with the media protocol, and what needs no recorder."""
import ctypes
import hashlib
import os
import threading
from typing import Any, Callable, List, Optional, Sequence, Set, Union

from . import _native as n
from ._owned import Owned
from .commands import CommandsMixin
from .config import ConfigMixin
from .errors import LoginRefused, Result, check, error_for
from .live import LiveStream
from .recordings import RecordingsMixin
from .talk import Talk
from .upgrade import Upgrade

CHANNEL_SLOTS = 17
RECORD_CHANNEL_SLOTS = 16
ACCEPTED_ANSWERS = (9, 10, 11)
_LIBRARY_CODES = {r.value for r in Result}


class Device(Owned, RecordingsMixin, CommandsMixin, ConfigMixin):
    """An open recorder: ``with Device.open(host, port, user, password) as dvr: ...``.

    Every family of the library is a method: live streams (:meth:`live`),
    recordings (:meth:`search`, :meth:`download`, :meth:`download_task`,
    :meth:`record_data`), :meth:`talk`, the device commands, :meth:`upgrade`
    and the settings (:meth:`get`, :meth:`set`).  Closing the device ends its
    streams; download tasks go on until they are closed.

    Callbacks run on the library's threads.  They must not close their own
    device (the library refuses: Busy).  The ctypes callback objects stay
    on the device until it is closed, so none is freed while the library
    may call it.
    """

    def __init__(self, host: str, port: int, user: str, password: str):
        super().__init__("device %s:%d" % (host, port))
        self._handle: Optional[int] = None
        self._callbacks: List[Any] = []
        self._streams: Set[Owned] = set()
        self._search_lock, self._download_lock = threading.Lock(), threading.Lock()
        device_type, sub_type, answer = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
        handle = n.lib().ZU_DVR_NET_Open_Device(host.encode(), port, user.encode(), password.encode(),
                                                ctypes.byref(device_type), ctypes.byref(sub_type),
                                                ctypes.byref(answer), 0)
        if not handle:
            self._closed = True
            code = answer.value & 0xFFFFFFFF
            if code != 0 and code in _LIBRARY_CODES:
                raise error_for("ZU_DVR_NET_Open_Device", code)
            raise LoginRefused("ZU_DVR_NET_Open_Device", answer.value)
        self._handle = handle
        self.host, self.port = host, port
        self.device_type, self.sub_type, self.login_answer = device_type.value, sub_type.value, answer.value

    @classmethod
    def open(cls, host: str, port: int, user: str, password: str) -> "Device":
        """Opens a recorder; LoginRefused when it refuses the user, ConnectError when it cannot be reached."""
        return cls(host, port, user, password)

    @property
    def handle(self) -> int:
        if not self._handle:
            raise ValueError("the device is closed")
        return self._handle

    @property
    def closed(self) -> bool:
        return self._handle is None

    def _keep(self, callback: Any) -> Any:
        """Holds a callback object the library may call until the device is closed."""
        self._callbacks.append(callback)
        return callback

    def close(self) -> None:
        """Ends the device's streams and closes it (Busy from inside one of its callbacks)."""
        if self._handle is None:
            self._closed = True
            return
        for stream in list(self._streams):
            try:
                stream.close()
            except Exception:
                pass
        check("ZU_DVR_NET_Close_Device", n.lib().ZU_DVR_NET_Close_Device(self._handle))
        self._handle, self._closed = None, True
        self._callbacks.clear()

    def check_password(self, user: str, password: str) -> int:
        """The recorder's answer to a user and password (9, 10 or 11 accept;
        anything else, 0 included, refuses); raises only when the check could not be made."""
        self._pending()
        answer = n.lib().ZU_DVR_NET_CheckAdminPwd(self.handle, user.encode(), password.encode(), 0)
        if answer != 0 and (answer & 0xFFFFFFFF) in _LIBRARY_CODES:
            raise error_for("ZU_DVR_NET_CheckAdminPwd", answer)
        return answer

    def live(self, channel: int, callback: Optional[Callable[[bytes], None]] = None,
             on_lost: Optional[Callable[[], None]] = None, stream_words: "tuple[int, int]" = (0, 0)) -> LiveStream:
        """Starts the live stream of ``channel`` (0 to 16); see :class:`LiveStream`."""
        self._pending()
        return LiveStream(self, channel, callback, on_lost, stream_words)

    def talk(self, params: Sequence[int] = (0, 0, 0, 0, 0, 0),
             on_audio: Optional[Callable[[bytes], None]] = None) -> Talk:
        """Opens a talk (six parameter words, as the recorder defines them); see :class:`Talk`."""
        self._pending()
        return Talk(self, params, on_audio)

    def upgrade(self, path: Union[str, "os.PathLike[str]"],
                progress: Optional[Callable[[int, int], None]] = None) -> Upgrade:
        """Starts uploading a firmware file; see :class:`Upgrade`."""
        self._pending()
        return Upgrade(self, path, progress)


def sdk_version() -> str:
    """The library's version, dotted."""
    return n.lib().ZU_DVR_NET_GetSDKVersion().decode()


def srdk_version() -> str:
    """The version of the remote-configuration interface, dotted."""
    return n.lib().ZU_DVR_NET_GetSRDKVersion().decode()


def host_by_name(host: str) -> str:
    """The dotted IPv4 address the library connects to for ``host``."""
    out = ctypes.create_string_buffer(65)
    check("ZU_DVR_NET_GetHostByName", n.lib().ZU_DVR_NET_GetHostByName(host.encode(), out))
    return out.value.decode()


def md5(source: Union[bytes, bytearray, memoryview, str, "os.PathLike[str]"]) -> str:
    """The MD5 digest (32 lower-case hex digits) of bytes, or of the file at a path."""
    lib = n.lib()
    with _md5_lock:
        if isinstance(source, (bytes, bytearray, memoryview)):
            data = bytes(source)
            if not data:
                return hashlib.md5(data).hexdigest()  # the library reads a length of 0 as a path
            text = lib.ZU_DVR_NET_GetMD5Code(data, len(data))
        else:
            path = os.fspath(source)
            if not os.path.isfile(path):
                raise FileNotFoundError(path)
            text = lib.ZU_DVR_NET_GetMD5Code(os.fsencode(path), 0)
        if text is None:
            raise OSError("cannot read %s" % source)
        return text.decode()


# The library's digest text is one static buffer per form.
_md5_lock = threading.Lock()
