"""Two-way audio with the recorder."""
import ctypes
from typing import TYPE_CHECKING, Callable, Optional, Sequence

from . import _native as n
from ._callbacks import Mailbox, MailboxReader
from ._owned import Owned
from .errors import ConnectError, check

if TYPE_CHECKING:
    from .device import Device


class Talk(Owned, MailboxReader[bytes]):
    """An open talk (:meth:`Device.talk`): :meth:`send` audio to the recorder;
    its audio comes to ``on_audio(bytes)`` or, without a callback, from
    iterating the talk (sync or async) until it is closed."""

    _reader_kind = "talk"

    def __init__(self, device: "Device", params: Sequence[int], on_audio: Optional[Callable[[bytes], None]]):
        super().__init__("talk")
        if len(params) != 6:
            raise ValueError("talk parameters are six words")
        self.device = device
        self._param = n.TalkParam((ctypes.c_int32 * 6)(*params))
        self._mailbox = None if on_audio else Mailbox()

        def trampoline(_user, block):
            b = block.contents
            if b.count > 0:
                audio = ctypes.string_at(b.data, b.count)
                if on_audio:
                    self._failures.call(on_audio, audio)
                else:
                    self._mailbox.put(audio)

        native = device._keep(n.TalkDataCallback(trampoline))
        check("ZU_DVR_NET_OpenTalk", n.lib().ZU_DVR_NET_OpenTalk(device.handle, ctypes.byref(self._param), native, 0),
              minus_one=ConnectError)
        device._streams.add(self)

    def send(self, audio: bytes) -> None:
        """Sends audio bytes to the recorder exactly as given."""
        self._pending()
        data = bytes(audio)
        if data:
            check("ZU_DVR_NET_SendAudioData", n.lib().ZU_DVR_NET_SendAudioData(self.device.handle, data, len(data), 0, 0))

    def close(self) -> None:
        """Ends the talk; no callback runs once it returns."""
        if self._closed:
            return
        self._closed = True
        if self._mailbox:
            self._mailbox.close()
        self.device._streams.discard(self)
        if not self.device.closed:
            check("ZU_DVR_NET_CloseTalk", n.lib().ZU_DVR_NET_CloseTalk(self.device.handle, ctypes.byref(self._param)))
