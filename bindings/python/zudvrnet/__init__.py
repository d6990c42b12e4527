"""Python access to ZuDvrNet, the client library for networked video recorders.

    import zudvrnet
    with zudvrnet.Device.open("127.0.0.9", 5000, "admin", password) as dvr:
        dvr.on_live(0, lambda channel, data: ...)
        dvr.start_live(0)

The library is found through ZUDVRNET_LIBRARY, beside this package, or on
the system's library path.  Failures raise ZuError with the result's name.
"""
from .config import CATALOGUE, RemoteConfig
from .device import CHANNEL_SLOTS, Device, host_by_name, sdk_version, srdk_version
from .errors import RESULT_CODES, ZuError, result_name

__all__ = ["CATALOGUE", "CHANNEL_SLOTS", "Device", "RemoteConfig", "RESULT_CODES", "ZuError", "host_by_name",
           "result_name", "sdk_version", "srdk_version"]
