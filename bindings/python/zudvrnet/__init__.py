"""Python access to ZuDvrNet, the client library for networked video recorders.

    import zudvrnet
    with zudvrnet.Device.open("127.0.0.9", 5000, "admin", password) as dvr:
        with dvr.live(0) as stream:
            for block in stream:
                ...

The library is found through ZUDVRNET_LIBRARY, beside this package (the
wheel carries it), or on the system's library path.  Failures raise
subclasses of ZuError (see zudvrnet.errors); an exception raised in a
callback is logged and re-raised as CallbackError by the next call of the
object the callback belongs to.
"""
from . import aio
from .commands import ConfigBlock
from .config import CATALOGUE, RemoteConfig, Setting, setting
from .device import (ACCEPTED_ANSWERS, CHANNEL_SLOTS, RECORD_CHANNEL_SLOTS, Device, host_by_name, md5, sdk_version,
                     srdk_version)
from .errors import (Busy, CallbackError, ConnectError, InvalidArgument, LoginRefused, NotSupported, RecorderError,
                     Result, Timeout, ZuError, result_name, result_text)
from .lan import LAN_MARK, AlarmListener, Discovery, LanMessage, discover
from .live import LiveStream
from .recordings import DownloadTask, RecordFile, RecordStream
from .talk import Talk
from .upgrade import Upgrade

__all__ = ["ACCEPTED_ANSWERS", "AlarmListener", "Busy", "CATALOGUE", "CHANNEL_SLOTS", "CallbackError", "ConfigBlock",
           "ConnectError", "Device", "Discovery", "DownloadTask", "InvalidArgument", "LAN_MARK", "LanMessage",
           "LiveStream", "LoginRefused", "NotSupported", "RECORD_CHANNEL_SLOTS", "RecordFile", "RecordStream",
           "RecorderError", "RemoteConfig", "Result", "Setting", "Talk", "Timeout", "Upgrade", "ZuError", "aio",
           "discover", "host_by_name", "md5", "result_name", "result_text", "sdk_version", "setting",
           "srdk_version"]
