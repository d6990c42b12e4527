"""Live streams of a recorder's channels."""
import ctypes
from typing import TYPE_CHECKING, Callable, Optional

from . import _native as n
from ._callbacks import Mailbox, MailboxReader
from ._owned import Owned
from .errors import check

if TYPE_CHECKING:
    from .device import Device

STREAM_LOST = -3
BlockCallback = Callable[[bytes], None]


class LiveStream(Owned, MailboxReader[bytes]):
    """One channel's live stream, started by :meth:`Device.live`.

    With a callback, every block (bytes, as the recorder sent it) goes to
    ``callback(block)`` on the stream's own thread.  Without one, the
    stream is an iterator (``for block in stream``) and an async iterator
    (``async for block in stream``); both end when the stream is lost or
    closed.  ``lost`` tells whether the recorder ended it (closed the
    connection or fell silent for about 5 s); ``on_lost`` is called once
    then.  Close it (or leave its ``with`` block) to stop the channel.
    """

    def __init__(self, device: "Device", channel: int, callback: Optional[BlockCallback] = None,
                 on_lost: Optional[Callable[[], None]] = None, stream_words: "tuple[int, int]" = (0, 0),
                 queue_blocks: int = 64):
        super().__init__("live stream of channel %d" % channel)
        self.device, self.channel = device, channel
        self.lost = False
        self._mailbox = None if callback else Mailbox(queue_blocks)

        def trampoline(_device, _channel, _kind, data, length, _context):
            if length == STREAM_LOST:
                self.lost = True
                if self._mailbox:
                    self._mailbox.close()
                if on_lost:
                    self._failures.call(on_lost)
            elif length > 0:
                block = ctypes.string_at(data, length)
                if callback:
                    self._failures.call(callback, block)
                else:
                    self._mailbox.put(block)

        native = device._keep(n.RealDataCallback(trampoline))
        lib = n.lib()
        check("ZU_DVR_NET_SetRealDataCallBack", lib.ZU_DVR_NET_SetRealDataCallBack(device.handle, channel, 0, native))
        try:
            check("ZU_DVR_NET_StartRealAV", lib.ZU_DVR_NET_StartRealAV(
                device.handle, 0, channel, 0, 0, stream_words[0], stream_words[1], None, None))
        except BaseException:
            lib.ZU_DVR_NET_SetRealDataCallBack(device.handle, channel, 0, n.RealDataCallback())
            self._closed = True
            raise
        device._streams.add(self)

    def sound(self, on: bool) -> None:
        """Switches the recorder's sound of this channel on or off."""
        self._pending()
        name = "ZU_DVR_NET_OpenStreamSound" if on else "ZU_DVR_NET_CloseStreamSound"
        check(name, getattr(n.lib(), name)(self.device.handle, self.channel))

    def set_volume(self, volume: int) -> None:
        """The channel's volume, 0 to 65535 (the served recorders have none: NotSupported)."""
        self._pending()
        check("ZU_DVR_NET_SetStreamVolume", n.lib().ZU_DVR_NET_SetStreamVolume(self.device.handle, self.channel,
                                                                             volume))

    def _ended(self) -> None:
        self._pending()

    def close(self) -> None:
        """Stops the channel; no callback of this stream runs once it returns."""
        if self._closed:
            return
        self._closed = True
        if self._mailbox:
            self._mailbox.close()  # a thread waiting for room must not hold the stop
        self.device._streams.discard(self)
        if self.device.closed:
            return
        lib = n.lib()
        code = lib.ZU_DVR_NET_StopRealAV(self.device.handle, self.channel)
        lib.ZU_DVR_NET_SetRealDataCallBack(self.device.handle, self.channel, 0, n.RealDataCallback())
        check("ZU_DVR_NET_StopRealAV", code)
