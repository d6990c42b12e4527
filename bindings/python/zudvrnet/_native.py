"""Loads the ZuDvrNet library and declares every export's C signature."""
import ctypes
import ctypes.util
import os
import sys

_WINDOWS = sys.platform == "win32"
# Callbacks of the library use the platform's standard convention: __stdcall
# on 32-bit Windows, the C convention elsewhere.
CALLBACK = ctypes.WINFUNCTYPE if _WINDOWS else ctypes.CFUNCTYPE

c_int32_p = ctypes.POINTER(ctypes.c_int32)
c_uint16_p = ctypes.POINTER(ctypes.c_uint16)
c_ubyte_p = ctypes.POINTER(ctypes.c_ubyte)
DeviceHandle = ctypes.c_void_p
UserWord = ctypes.c_size_t


class SystemTime(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint16) for n in
                ("wYear", "wMonth", "wDayOfWeek", "wDay", "wHour", "wMinute", "wSecond", "wMilliseconds")]


class DvrDate(ctypes.Structure):
    _fields_ = [("year", ctypes.c_uint8), ("month", ctypes.c_uint8), ("day", ctypes.c_uint8),
                ("unused", ctypes.c_uint8 * 5)]


class Tm(ctypes.Structure):
    """The C library's struct tm; the trailing words cover the platforms' extensions."""
    _fields_ = [(n, ctypes.c_int) for n in
                ("tm_sec", "tm_min", "tm_hour", "tm_mday", "tm_mon", "tm_year", "tm_wday", "tm_yday",
                 "tm_isdst")] + ([] if _WINDOWS else [("tm_gmtoff", ctypes.c_long), ("tm_zone", ctypes.c_char_p)])


class RecordFileInfo(ctypes.Structure):
    _fields_ = [("reserved", ctypes.c_uint32), ("word1", ctypes.c_uint32), ("word2", ctypes.c_uint32),
                ("word3", ctypes.c_uint32), ("word4", ctypes.c_uint32), ("fileName", ctypes.c_char * 128)]


class RecordFileResult(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int32), ("records", ctypes.POINTER(RecordFileInfo))]


class FileNameEntry(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("unused", ctypes.c_int32)]


class FileNameList(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int32), ("entries", ctypes.POINTER(FileNameEntry))]


class DownloadBlock(ctypes.Structure):
    _fields_ = [("length", ctypes.c_int32), ("totalLength", ctypes.c_int32), ("data", c_ubyte_p)]


class ConfigBlock(ctypes.Structure):
    _fields_ = [("reserved", ctypes.c_int32), ("size", ctypes.c_int32), ("textNumber", ctypes.c_int32),
                ("data", ctypes.c_void_p)]


class TalkParam(ctypes.Structure):
    _fields_ = [("words", ctypes.c_int32 * 6)]


class TalkAudioBlock(ctypes.Structure):
    _fields_ = [("reserved", ctypes.c_uint8 * 400), ("count", ctypes.c_int32), ("data", c_ubyte_p)]


class Window(ctypes.Structure):
    """Where there are no windows, the record the library delivers messages to."""


WindowProc = ctypes.CFUNCTYPE(ctypes.c_ssize_t, ctypes.POINTER(Window), ctypes.c_uint32, ctypes.c_size_t,
                              ctypes.c_ssize_t)
Window._fields_ = [("proc", WindowProc), ("user", ctypes.c_size_t)]
WindowHandle = ctypes.c_void_p

RealDataCallback = CALLBACK(None, DeviceHandle, ctypes.c_int32, ctypes.c_int32, c_ubyte_p, ctypes.c_int32, UserWord)
FileDataCallback = CALLBACK(None, UserWord, ctypes.POINTER(DownloadBlock))
RecordDataCallback = CALLBACK(None, ctypes.c_int32, c_ubyte_p, ctypes.c_int32, UserWord)
TalkDataCallback = CALLBACK(None, UserWord, ctypes.POINTER(TalkAudioBlock))

_i32, _u32, _vp, _cs = ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_char_p

# name: (result type, argument types); the two cdecl exports are marked.
SIGNATURES = {
    "ZU_DVR_NET_GetSDKVersion": (_cs, []),
    "ZU_DVR_NET_GetSRDKVersion": (_cs, []),
    "ZU_DVR_NET_Open_Device": (DeviceHandle, [_cs, _i32, _cs, _cs, c_int32_p, c_int32_p, c_int32_p, _i32]),
    "ZU_DVR_NET_Close_Device": (_i32, [DeviceHandle]),
    "ZU_DVR_NET_GetHostByName": (_i32, [_cs, ctypes.c_char_p]),
    "ZU_DVR_NET_CheckAdminPwd": (_i32, [DeviceHandle, _cs, _cs, _i32]),
    "ZU_DVR_NET_StartRealAV": (_i32, [DeviceHandle, _i32, _i32, _i32, _i32, _i32, _i32, _cs, _cs]),
    "ZU_DVR_NET_StopRealAV": (_i32, [DeviceHandle, _i32]),
    "ZU_DVR_NET_SetRealDataCallBack": (_i32, [DeviceHandle, _i32, UserWord, RealDataCallback]),
    "ZU_DVR_NET_OpenStreamSound": (_i32, [DeviceHandle, _i32]),
    "ZU_DVR_NET_CloseStreamSound": (_i32, [DeviceHandle, _i32]),
    "ZU_DVR_NET_SetStreamVolume": (_i32, [DeviceHandle, _i32, _i32]),
    "ZU_DVR_NET_OpenTalk": (_i32, [DeviceHandle, ctypes.POINTER(TalkParam), TalkDataCallback, UserWord]),
    "ZU_DVR_NET_CloseTalk": (_i32, [DeviceHandle, ctypes.POINTER(TalkParam)]),
    "ZU_DVR_NET_SendAudioData": (_i32, [DeviceHandle, _vp, _i32, _i32, _i32]),
    "ZU_DVR_NET_SearchAVFileList": (_i32, [DeviceHandle, _i32, ctypes.POINTER(Tm), ctypes.POINTER(Tm),
                                           ctypes.POINTER(FileNameList), _i32, _i32,
                                           ctypes.POINTER(RecordFileResult)]),
    "ZU_DVR_NET_FreeFileList": (_i32, [ctypes.POINTER(FileNameList)]),
    "ZU_DVR_NET_SetFileDataCallBackVMS": (_i32, [DeviceHandle, UserWord, FileDataCallback]),
    "ZU_DVR_NET_VodDownloadClipVMS": (_i32, [DeviceHandle, _cs, _i32, _i32, _i32, _i32]),
    "ZU_DVR_NET_StopDownLoadVideoFile": (_i32, [DeviceHandle]),
    "ZU_DVR_NET_BeginDownloadTask": (_vp, [DeviceHandle, _cs, _i32, _i32, _i32, _i32, FileDataCallback, UserWord],
                                     "cdecl"),
    "ZU_DVR_NET_EndDownloadTask": (_i32, [_vp], "cdecl"),
    "ZU_DVR_NET_UpdateFiletoDvr": (_i32, [DeviceHandle, _cs, WindowHandle, _u32]),
    "ZU_DVR_NET_PZTAction": (_i32, [DeviceHandle, c_int32_p, _i32, _i32]),
    "ZU_DVR_NET_SetAllConfigParaEx": (_i32, [DeviceHandle, ctypes.POINTER(ConfigBlock)]),
    "ZU_DVR_NET_GetAllConfigParaEx": (_i32, [DeviceHandle, ctypes.POINTER(ConfigBlock)]),
    "ZU_DVR_NET_ShutDownMachine": (_i32, [DeviceHandle, _i32]),
    "ZU_DVR_NET_SetChannelColor": (_i32, [DeviceHandle, _vp]),
    "ZU_DVR_NET_GetChannelColor": (_i32, [DeviceHandle, _vp]),
    "ZU_DVR_NET_SetDeviceDataTime": (_i32, [DeviceHandle, _vp]),
    "ZU_DVR_NET_GetDeviceDataTime": (_i32, [DeviceHandle, _vp]),
    "ZU_DVR_NET_SetAccessRight": (_i32, [DeviceHandle, _vp]),
    "ZU_DVR_NET_GetAccessRight": (_i32, [DeviceHandle, _vp]),
    "ZU_DVR_NET_FormatHdd": (_i32, [DeviceHandle, c_int32_p]),
    "ZU_DVR_NET_GetVideoFileCalendar": (_i32, [DeviceHandle, DvrDate, _i32, c_int32_p]),
    "ZU_DVR_NET_GetLogCalendar": (_i32, [DeviceHandle, DvrDate, _cs]),
    "ZU_DVR_NET_SetRecordDataCallBack": (_i32, [DeviceHandle, _i32, RecordDataCallback, UserWord]),
    "ZU_DVR_NET_GetRecordDataByTime": (_i32, [DeviceHandle, _i32, SystemTime, SystemTime]),
    "ZU_DVR_NET_StopRecordData": (_i32, [DeviceHandle, _i32]),
    "ZU_DVR_NET_Snapshot": (_i32, [DeviceHandle, _i32, ctypes.c_char_p, c_int32_p]),
    "ZU_DVR_NET_GetMD5Code": (_cs, [_cs, _i32]),
    "ZU_DVR_NET_SearchServer": (_i32, [WindowHandle, _u32]),
    "ZU_DVR_NET_SetAlarmMsg": (_i32, [WindowHandle, _u32]),
    "ZU_SRDK_Open_Device": (DeviceHandle, [_cs, _i32, _cs, _cs, _i32]),
    "ZU_SRDK_Close_Device": (_i32, [DeviceHandle]),
}


def _load():
    path = os.environ.get("ZUDVRNET_LIBRARY")
    if not path:
        here = os.path.dirname(os.path.abspath(__file__))
        for name in ("ZuDvrNet.dll", "libZuDvrNet.so.1", "libZuDvrNet.so"):
            candidate = os.path.join(here, name)
            if os.path.exists(candidate):
                path = candidate
                break
    if not path:
        path = ctypes.util.find_library("ZuDvrNet") or ("ZuDvrNet.dll" if _WINDOWS else "libZuDvrNet.so.1")
    std = ctypes.WinDLL(path) if _WINDOWS else ctypes.CDLL(path)
    cdecl = ctypes.CDLL(path) if _WINDOWS else std
    return std, cdecl


class _Library:
    def __init__(self):
        self._std, self._cdecl = _load()
        for name, signature in SIGNATURES.items():
            self._declare(name, signature)

    def _declare(self, name, signature):
        restype, argtypes = signature[0], signature[1]
        function = getattr(self._cdecl if signature[2:] == ("cdecl",) else self._std, name)
        function.restype = restype
        function.argtypes = argtypes
        setattr(self, name, function)

    def srdk(self, name, argtypes):
        """A configuration export, declared on first use with its shape's arguments."""
        function = getattr(self, name, None)
        if function is None:
            self._declare(name, (_i32, argtypes))
            function = getattr(self, name)
        return function


_library = None


def lib():
    global _library
    if _library is None:
        _library = _Library()
    return _library
