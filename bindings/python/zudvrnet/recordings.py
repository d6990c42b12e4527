"""Recorded files: search, download (per device or as tasks), record data by time."""
import ctypes
import datetime as dt
import os
import struct
import threading
from dataclasses import dataclass
from typing import IO, TYPE_CHECKING, BinaryIO, Callable, Iterable, List, Optional, Tuple, Union

from . import _native as n
from ._callbacks import Mailbox, MailboxReader
from ._owned import Owned
from .errors import ConnectError, Result, Timeout, check

if TYPE_CHECKING:
    from .device import Device

Destination = Union[str, "os.PathLike[str]", BinaryIO, IO[bytes]]
Progress = Callable[[int, int], None]
END_LENGTH, END_TOTAL = -1, -3


@dataclass(frozen=True)
class RecordFile:
    """One recorded file of a search.

    ``words`` are the record's four words as they lie on the wire (network
    byte order read as numbers), which a download names the file with.  The
    served recorders (and zudvr-sim) fill them as kind, channel, start
    second of the day and size in bytes; ``kind``, ``channel``, ``start``
    and ``size`` read them so.
    """
    name: str
    words: Tuple[int, int, int, int]
    day: dt.date

    @property
    def kind(self) -> int:
        return self.words[0]

    @property
    def channel(self) -> int:
        return self.words[1]

    @property
    def start(self) -> dt.datetime:
        return dt.datetime.combine(self.day, dt.time()) + dt.timedelta(seconds=self.words[2])

    @property
    def size(self) -> int:
        return self.words[3]


def _wire_words(info: n.RecordFileInfo) -> Tuple[int, int, int, int]:
    raw = bytes(info)[4:20]
    return struct.unpack(">4I", raw)  # type: ignore[return-value]


def _tm(day: dt.date, at: dt.time) -> n.Tm:
    t = n.Tm()
    t.tm_year, t.tm_mon, t.tm_mday = day.year - 1900, day.month - 1, day.day
    t.tm_hour, t.tm_min, t.tm_sec = at.hour, at.minute, at.second
    t.tm_isdst = -1
    return t


def _channel_mask(channels: Optional[Iterable[int]]) -> int:
    mask = 0
    for channel in channels or ():
        if not 0 <= channel < 32:
            raise ValueError("channel %d is not 0 to 31" % channel)
        mask |= 1 << channel
    return ctypes.c_int32(mask).value


def _signed(word: int) -> int:
    return ctypes.c_int32(word & 0xFFFFFFFF).value


class _Sink:
    """Where downloaded bytes go: a file opened here, or the caller's file object."""

    def __init__(self, destination: Destination):
        if hasattr(destination, "write"):
            self._file, self._own = destination, False
        else:
            self._file, self._own = open(os.fspath(destination), "wb"), True  # type: ignore[arg-type]

    def write(self, data: bytes) -> None:
        self._file.write(data)  # type: ignore[union-attr]

    def close(self) -> None:
        if self._own:
            self._file.close()  # type: ignore[union-attr]


class _Transfer:
    """The state of one download as its blocks arrive; ends at the {-1, -3} block."""

    def __init__(self, sink: Optional[_Sink], on_data: Optional[Callable[[bytes], None]],
                 progress: Optional[Progress], failures):
        self.sink, self.on_data, self.progress, self.failures = sink, on_data, progress, failures
        self.received = 0
        self.total = 0
        self.ended = threading.Event()
        self.failed = False

    def block(self, pointer) -> None:
        b = pointer.contents
        if b.length == END_LENGTH and b.totalLength == END_TOTAL:
            self.ended.set()
            return
        if b.length <= 0 or self.failed:
            return
        data = ctypes.string_at(b.data, b.length)
        self.received += b.length
        self.total = max(b.totalLength, 0)
        for function, argument in ((self.sink.write if self.sink else None, data), (self.on_data, data)):
            if function and not self.failures.call(function, argument):
                self.failed = True
                return
        if self.progress and not self.failures.call(self.progress, self.received, self.total):
            self.failed = True

    def finish(self, function: str) -> int:
        if self.sink:
            self.sink.close()
        self.failures.raise_pending()
        if self.total and self.received < self.total:
            raise ConnectError(function, Result.ERR_RECEIVE,
                               "%s: the recorder stopped after %d of %d bytes" % (function, self.received, self.total))
        return self.received


def _name_and_words(record: Union[RecordFile, str], words: Optional[Iterable[int]]) -> Tuple[bytes, List[int]]:
    if isinstance(record, RecordFile):
        name, given = record.name, list(words) if words is not None else list(record.words)
    else:
        name, given = record, list(words) if words is not None else [0, 0, 0, 0]
    if len(given) != 4:
        raise ValueError("a download names its file with four words")
    return name.encode(), [_signed(w) for w in given]


class RecordingsMixin:
    handle: int

    def search(self: "Device", day: dt.date, start: dt.time = dt.time(0, 0, 0), end: dt.time = dt.time(23, 59, 59),
               channels: Optional[Iterable[int]] = None, kinds: int = 0) -> List[RecordFile]:
        """The files recorded on ``day`` between ``start`` and ``end``, on ``channels``
        (default every channel; sent as a mask, bit n channel n) of the record
        ``kinds`` (a mask as the recorder defines it, 0 every kind)."""
        self._pending()
        first, last = _tm(day, start), _tm(day, end)
        result = n.RecordFileResult()
        with self._search_lock:
            check("ZU_DVR_NET_SearchAVFileList", n.lib().ZU_DVR_NET_SearchAVFileList(
                self.handle, _channel_mask(channels), ctypes.byref(first), ctypes.byref(last), None, 0, kinds,
                ctypes.byref(result)))
            found = []
            for i in range(result.count):
                info = result.records[i]
                found.append(RecordFile(info.fileName.decode("latin-1"), _wire_words(info), day))
        return found

    def download(self: "Device", record: Union[RecordFile, str], destination: Destination,
                 progress: Optional[Progress] = None, words: Optional[Iterable[int]] = None,
                 timeout: Optional[float] = None) -> int:
        """Downloads a recorded file into ``destination`` (a path or a binary file
        object) on the device's download connection, calling
        ``progress(received, total)`` after every block; returns the bytes
        received.  Raises ConnectError when the recorder stops before the size
        it announced, Timeout after ``timeout`` seconds (the download is stopped)."""
        self._pending()
        name, w = _name_and_words(record, words)
        with self._download_lock:
            transfer = _Transfer(_Sink(destination), None, progress, self._failures)
            native = self._keep(n.FileDataCallback(lambda _user, block: transfer.block(block)))
            lib = n.lib()
            try:
                check("ZU_DVR_NET_SetFileDataCallBackVMS", lib.ZU_DVR_NET_SetFileDataCallBackVMS(self.handle, 0, native))
                check("ZU_DVR_NET_VodDownloadClipVMS", lib.ZU_DVR_NET_VodDownloadClipVMS(self.handle, name, *w))
                if not transfer.ended.wait(timeout):
                    lib.ZU_DVR_NET_StopDownLoadVideoFile(self.handle)
                    raise Timeout("ZU_DVR_NET_VodDownloadClipVMS", Result.ERR_RECEIVE,
                                  "the download did not end within %s s" % timeout)
            finally:
                lib.ZU_DVR_NET_SetFileDataCallBackVMS(self.handle, 0, n.FileDataCallback())
                if transfer.sink:
                    transfer.sink.close()
                    transfer.sink = None
            return transfer.finish("ZU_DVR_NET_VodDownloadClipVMS")

    def download_task(self: "Device", record: Union[RecordFile, str], destination: Optional[Destination] = None,
                      on_data: Optional[Callable[[bytes], None]] = None, progress: Optional[Progress] = None,
                      words: Optional[Iterable[int]] = None) -> "DownloadTask":
        """Starts a download task: the file on a connection and thread of its own,
        independent of the device (which may be closed meanwhile).  Blocks go to
        ``destination`` and/or ``on_data(block)``."""
        self._pending()
        return DownloadTask(self, record, destination, on_data, progress, words)

    def record_data(self: "Device", channel: int, start: dt.datetime, end: Union[dt.datetime, dt.time],
                    callback: Optional[Callable[[bytes], None]] = None) -> "RecordStream":
        """The recorded stream of ``channel`` from ``start`` to ``end`` (a time of
        the start's day), by callback or as an iterator of blocks."""
        self._pending()
        return RecordStream(self, channel, start, end, callback)


class DownloadTask(Owned):
    """A download task (:meth:`Device.download_task`); close it to end it early.
    ``wait()`` waits for its end and returns the bytes received."""

    def __init__(self, device: "Device", record: Union[RecordFile, str], destination: Optional[Destination],
                 on_data: Optional[Callable[[bytes], None]], progress: Optional[Progress],
                 words: Optional[Iterable[int]]):
        super().__init__("download task")
        name, w = _name_and_words(record, words)
        self._transfer = _Transfer(_Sink(destination) if destination is not None else None, on_data, progress,
                                   self._failures)
        self._native = n.FileDataCallback(lambda _user, block: self._transfer.block(block))
        self._task = n.lib().ZU_DVR_NET_BeginDownloadTask(device.handle, name, *w, self._native, 0)
        if not self._task:
            self._closed = True
            if self._transfer.sink:
                self._transfer.sink.close()
            check("ZU_DVR_NET_BeginDownloadTask", Result.ERR_INVALID_ARG)

    @property
    def done(self) -> bool:
        return self._transfer.ended.is_set()

    @property
    def received(self) -> int:
        return self._transfer.received

    def wait(self, timeout: Optional[float] = None) -> int:
        """Waits until the recorder has sent the file and closed; the bytes received."""
        if not self._transfer.ended.wait(timeout):
            raise Timeout("ZU_DVR_NET_BeginDownloadTask", Result.ERR_RECEIVE,
                          "the task did not end within %s s" % timeout)
        self.close()
        return self._transfer.finish("ZU_DVR_NET_BeginDownloadTask")

    def close(self) -> None:
        """Ends the task; no callback follows once it returns."""
        if self._closed:
            return
        self._closed = True
        n.lib().ZU_DVR_NET_EndDownloadTask(self._task)
        if self._transfer.sink:
            self._transfer.sink.close()
            self._transfer.sink = None


def _system_time(t: dt.datetime) -> n.SystemTime:
    return n.SystemTime(t.year, t.month, (t.isoweekday() % 7), t.day, t.hour, t.minute, t.second, 0)


class RecordStream(Owned, MailboxReader[bytes]):
    """A channel's recording between two times (:meth:`Device.record_data`).

    Iterate it (sync or async) for its blocks, or give a callback.  It ends
    when the recorder has sent the announced amount (``status`` 0), had no
    connection (1) or sent nothing for five reads (5); ``complete`` says
    whether all came.  Close it to stop early.
    """

    def __init__(self, device: "Device", channel: int, start: dt.datetime, end: Union[dt.datetime, dt.time],
                 callback: Optional[Callable[[bytes], None]]):
        super().__init__("record data of channel %d" % channel)
        self.device, self.channel = device, channel
        self.status: Optional[int] = None
        self.ended = threading.Event()
        self._mailbox = None if callback else Mailbox()
        end_time = end if isinstance(end, dt.datetime) else dt.datetime.combine(start.date(), end)

        def trampoline(_channel, data, count, _user):
            if not data:
                self.status = count
                self.ended.set()
                if self._mailbox:
                    self._mailbox.close()
            elif count > 0:
                block = ctypes.string_at(data, count)
                if callback:
                    self._failures.call(callback, block)
                else:
                    self._mailbox.put(block)

        native = device._keep(n.RecordDataCallback(trampoline))
        lib = n.lib()
        check("ZU_DVR_NET_SetRecordDataCallBack", lib.ZU_DVR_NET_SetRecordDataCallBack(device.handle, channel, native, 0))
        check("ZU_DVR_NET_GetRecordDataByTime", lib.ZU_DVR_NET_GetRecordDataByTime(
            device.handle, channel, _system_time(start), _system_time(end_time)))
        device._streams.add(self)

    @property
    def complete(self) -> bool:
        return self.status == 0

    def wait(self, timeout: Optional[float] = None) -> Optional[int]:
        """Waits for the end; the status (None after ``timeout`` seconds)."""
        self.ended.wait(timeout)
        self._pending()
        return self.status

    def _ended(self) -> None:
        self._pending()

    def close(self) -> None:
        if self._closed:
            return
        self._closed = True
        if self._mailbox:
            self._mailbox.close()
        self.device._streams.discard(self)
        if not self.device.closed:
            check("ZU_DVR_NET_StopRecordData", n.lib().ZU_DVR_NET_StopRecordData(self.device.handle, self.channel))
