"""A recorder opened with the media protocol: live streams, commands, recordings."""
import ctypes
import threading

from . import _native as n
from .errors import ZuError, check

CHANNEL_SLOTS = 17
STREAM_LOST = -3


class Device:
    """An open recorder.  Use as a context manager, or call close().

    Callbacks run on the library's threads; a Python callback must not close
    the device it is called for.  The ctypes callback objects are kept on the
    device until it is closed, so the garbage collector never frees one the
    library may still call."""

    def __init__(self, handle, device_type, sub_type, login):
        self._handle = handle
        self.device_type = device_type
        self.sub_type = sub_type
        self.login = login
        self._keep = {}
        self._lock = threading.Lock()

    @classmethod
    def open(cls, host, port, user, password):
        lib = n.lib()
        device_type, sub_type, result = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
        handle = lib.ZU_DVR_NET_Open_Device(host.encode(), port, user.encode(), password.encode(),
                                            ctypes.byref(device_type), ctypes.byref(sub_type),
                                            ctypes.byref(result), 0)
        if not handle:
            raise ZuError("ZU_DVR_NET_Open_Device", result.value)
        return cls(handle, device_type.value, sub_type.value, result.value)

    @property
    def handle(self):
        if not self._handle:
            raise ValueError("device is closed")
        return self._handle

    def close(self):
        if self._handle:
            handle, self._handle = self._handle, None
            check("ZU_DVR_NET_Close_Device", n.lib().ZU_DVR_NET_Close_Device(handle))
            self._keep.clear()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _hold(self, key, callback):
        with self._lock:
            self._keep[key] = callback
        return callback

    # ---- live streams -------------------------------------------------------
    def on_live(self, channel, function):
        """function(channel, data: bytes) for every block; function(channel, None) when the stream is lost."""
        def trampoline(_device, ch, _kind, data, length, _context):
            try:
                if length == STREAM_LOST:
                    function(ch, None)
                elif length > 0:
                    function(ch, ctypes.string_at(data, length))
            except Exception:  # an exception must not unwind into the library's thread
                pass
        callback = self._hold(("live", channel), n.RealDataCallback(trampoline))
        check("ZU_DVR_NET_SetRealDataCallBack",
              n.lib().ZU_DVR_NET_SetRealDataCallBack(self.handle, channel, 0, callback))

    def start_live(self, channel, stream_word1=0, stream_word2=0):
        check("ZU_DVR_NET_StartRealAV",
              n.lib().ZU_DVR_NET_StartRealAV(self.handle, 0, channel, 0, 0, stream_word1, stream_word2, None, None))

    def stop_live(self, channel):
        check("ZU_DVR_NET_StopRealAV", n.lib().ZU_DVR_NET_StopRealAV(self.handle, channel))

    def stream_sound(self, channel, on):
        name = "ZU_DVR_NET_OpenStreamSound" if on else "ZU_DVR_NET_CloseStreamSound"
        check(name, getattr(n.lib(), name)(self.handle, channel))

    def check_admin_password(self, user, password):
        """The recorder's answer to the password check (0 or its code)."""
        return n.lib().ZU_DVR_NET_CheckAdminPwd(self.handle, user.encode(), password.encode(), 0)


def sdk_version():
    return n.lib().ZU_DVR_NET_GetSDKVersion().decode()


def srdk_version():
    return n.lib().ZU_DVR_NET_GetSRDKVersion().decode()


def host_by_name(host):
    out = ctypes.create_string_buffer(65)
    check("ZU_DVR_NET_GetHostByName", n.lib().ZU_DVR_NET_GetHostByName(host.encode(), out))
    return out.value.decode()
