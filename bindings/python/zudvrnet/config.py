"""Remote configuration: every ZU_SRDK_ function by its name, with bytes in and out."""
import ctypes

from . import _native as n
from .errors import ZuError, check

_i32, _vp, _p32 = ctypes.c_int32, ctypes.c_void_p, n.c_int32_p

# Shape of each configuration function and the size of one structure, as the
# header documents them.
#   array / indexed-array: (index,) array, count   record / indexed-record: (index,) record
#   port: 16-bit value     pair: 64-byte network device and a record
#   add: record -> value   delete: value          action: nothing
CATALOGUE = {}


def _add(shape, size, *names):
    for name in names:
        CATALOGUE[name] = (shape, size)


_add("indexed-array", 48, "MEDIA_SetStreamEncryptAttr", "MEDIA_GetStreamEncryptAttr")
_add("indexed-array", 72, "MEDIA_SetVideoAttr", "MEDIA_GetVideoAttr")
_add("indexed-array", 56, "MEDIA_SetAudioAttr", "MEDIA_GetAudioAttr")
_add("indexed-array", 64, "MEDIA_SetWaterMarkAttr", "MEDIA_GetWaterMarkAttr", "NET_Network_GetNetdevName")
_add("array", 40, "MEDIA_SetAVBindAttr", "MEDIA_GetAVBindAttr")
_add("array", 6060, "MEDIA_SetOsd", "MEDIA_GetOsd")
_add("array", 1136, "MEDIA_SetDevDisplayerAttr", "MEDIA_GetDevDisplayerAttr")
_add("array", 104, "MEDIA_SetChnDisp", "MEDIA_GetChnDisp")
_add("array", 48, "MEDIA_SetAoAttr", "MEDIA_GetAoAttr", "RECORDER_SetPlaybackAttr", "RECORDER_GetPlaybackAttr")
_add("array", 56, "RECORDER_SetRecordAttr", "RECORDER_GetRecordAttr")
_add("array", 208, "RECORDER_SetRecordSchedule", "RECORDER_GetRecordSchedule")
_add("array", 80, "ALARM_SetMDAttr", "ALARM_GetMDAttr")
_add("array", 336, "NET_SetDdnsAttr", "NET_GetDdnsAttr")
_add("array", 408, "NET_SetIppreviewVodAttr", "NET_GetIppreviewVodAttr")
_add("array", 32, "DEV_SetPtzAttr", "DEV_GetPtzAttr")
_add("array", 728, "SYS_USERMNG_ModifyUserInfo", "SYS_USERMNG_GetUserList")
_add("array", 72, "SYS_USERMNG_ModifyGroupInfo", "SYS_USERMNG_GetGroupList")
_add("array", 128, "SYS_USERMNG_GetAuthorityList")
_add("record", 40, "GUI_SetAttr", "GUI_GetAttr", "NET_MOBILE_SetOwspAttr", "NET_MOBILE_GetOwspAttr")
_add("record", 88, "ALARM_SetAlarmInAttr", "ALARM_GetAlarmInAttr")
_add("record", 56, "ALARM_SetAlarmOutAttr", "ALARM_GetAlarmOutAttr", "SYS_SetSystemAttr", "SYS_GetSystemAttr",
     "DEV_SetHddAttr", "DEV_GetHddAttr")
_add("record", 200, "NET_SetPppoeAttr", "NET_GetPppoeAttr")
_add("record", 3376, "NET_SetEmailAttr", "NET_GetEmailAttr")
_add("record", 48, "NET_MOBILE_SetAttr", "NET_MOBILE_GetAttr", "SYS_SetDaylightAttr", "SYS_GetDaylightAttr",
     "SYS_SetSysMaintainAttr", "SYS_GetSysMaintainAttr")
_add("record", 8, "NET_Network_SetDNSList", "NET_Network_GetDNSList")
_add("record", 104, "NET_Network_DHCP_Client_SetAttr", "NET_Network_DHCP_Client_GetAttr")
_add("record", 72, "NET_Network_SetDefaultGateway", "NET_Network_GetDefaultGateway")
_add("record", 232, "DEV_GetUsbDiskInfo")
_add("record", 712, "DEV_GetHddInfo")
_add("record", 432, "DEV_GetDeviceInfo")
_add("record", 128, "DEV_GetDevCaps")
_add("indexed-record", 96, "ALARM_SetAlarmInSchedule", "ALARM_GetAlarmInSchedule", "ALARM_SetAlarmOutSchedule",
     "ALARM_GetAlarmOutSchedule")
_add("port", 2, "NET_SetWebServerPort", "NET_GetWebServerPort", "NET_SetMctpServerPort", "NET_GetMctpServerPort")
_add("pair", 112, "NET_Network_SetNetdevAttr", "NET_Network_GetNetdevAttr")
_add("add", 728, "SYS_USERMNG_AddUser")
_add("add", 72, "SYS_USERMNG_AddGroup")
_add("delete", 4, "SYS_USERMNG_DelUser", "SYS_USERMNG_DelGroup")
_add("action", 0, "SYS_USERMNG_Enable", "SYS_USERMNG_Disable", "DEV_SaveFlash")

# Gets whose array has a fixed room, whatever count the caller asks for.
_FIXED_ROOM = {"MEDIA_GetVideoAttr": 16}


def _is_get(name):
    return "_Get" in name or name.startswith("Get")


def _argtypes(shape, get):
    head = [n.DeviceHandle]
    return head + {
        "indexed-array": [_i32, _vp, _p32 if get else _i32],
        "array": [_vp, _p32 if get else _i32],
        "record": [_vp],
        "indexed-record": [_i32, _vp],
        "port": [n.c_uint16_p if get else ctypes.c_uint16],
        "pair": [_vp, _vp],
        "add": [_vp, _p32],
        "delete": [_i32],
        "action": [],
    }[shape]


class RemoteConfig:
    """A recorder's configuration over remote calls (no credentials travel on the wire)."""

    def __init__(self, handle):
        self._handle = handle

    @classmethod
    def open(cls, address, port=8000, user="", password=""):
        handle = n.lib().ZU_SRDK_Open_Device(address.encode(), port, user.encode(), password.encode(), 0)
        if not handle:
            raise ZuError("ZU_SRDK_Open_Device", 0x80060000)
        return cls(handle)

    def close(self):
        if self._handle:
            handle, self._handle = self._handle, None
            check("ZU_SRDK_Close_Device", n.lib().ZU_SRDK_Close_Device(handle))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @staticmethod
    def shape(name):
        return CATALOGUE[name.replace("ZU_SRDK_", "", 1)]

    def _function(self, name):
        short = name.replace("ZU_SRDK_", "", 1)
        shape, _ = CATALOGUE[short]
        full = "ZU_SRDK_" + short
        return full, shape, n.lib().srdk(full, _argtypes(shape, _is_get(short)))

    def get(self, name, count=1, index=None, netdev=None):
        """Array gets return a list of entries (bytes), the others one bytes object (a port: an int)."""
        full, shape, fn = self._function(name)
        _, size = self.shape(name)
        if shape in ("indexed-array", "array"):
            room = max(_FIXED_ROOM.get(full.replace("ZU_SRDK_", ""), count), count)
            buffer = ctypes.create_string_buffer(room * size)
            got = ctypes.c_int32(count)
            args = ([index or 0] if shape == "indexed-array" else []) + [buffer, ctypes.byref(got)]
            check(full, fn(self._handle, *args))
            written = min(max(got.value, 0), room)
            return [buffer.raw[i * size:(i + 1) * size] for i in range(written)]
        if shape in ("record", "indexed-record"):
            buffer = ctypes.create_string_buffer(size)
            args = ([index or 0] if shape == "indexed-record" else []) + [buffer]
            check(full, fn(self._handle, *args))
            return buffer.raw
        if shape == "port":
            port = ctypes.c_uint16()
            check(full, fn(self._handle, ctypes.byref(port)))
            return port.value
        if shape == "pair":
            device = ctypes.create_string_buffer(bytes(netdev or b""), 64)
            buffer = ctypes.create_string_buffer(size)
            check(full, fn(self._handle, device, buffer))
            return buffer.raw
        raise ValueError("%s is not a get" % full)

    def set(self, name, value=None, index=None, netdev=None):
        """Arrays take a list of entries, records bytes, ports an int; add returns the recorder's value."""
        full, shape, fn = self._function(name)
        _, size = self.shape(name)
        if shape in ("indexed-array", "array"):
            entries = list(value or [])
            blob = b"".join(bytes(e).ljust(size, b"\0")[:size] for e in entries)
            buffer = ctypes.create_string_buffer(blob, max(len(blob), 1))
            args = ([index or 0] if shape == "indexed-array" else []) + [buffer, len(entries)]
            return check(full, fn(self._handle, *args))
        if shape in ("record", "indexed-record", "add"):
            buffer = ctypes.create_string_buffer(bytes(value or b"").ljust(size, b"\0")[:size], size)
            if shape == "add":
                result = ctypes.c_int32()
                check(full, fn(self._handle, buffer, ctypes.byref(result)))
                return result.value
            args = ([index or 0] if shape == "indexed-record" else []) + [buffer]
            return check(full, fn(self._handle, *args))
        if shape == "port":
            return check(full, fn(self._handle, int(value)))
        if shape == "pair":
            device = ctypes.create_string_buffer(bytes(netdev or b""), 64)
            buffer = ctypes.create_string_buffer(bytes(value or b"").ljust(size, b"\0")[:size], size)
            return check(full, fn(self._handle, device, buffer))
        if shape == "delete":
            return check(full, fn(self._handle, int(value)))
        return check(full, fn(self._handle))

    def call(self, name):
        """An action without arguments (USERMNG_Enable, DEV_SaveFlash...)."""
        return self.set(name)
