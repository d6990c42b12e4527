"""The window the library posts and sends its messages to.

Where there are no windows (Linux) it is the library's ZuWindow record: a
procedure the library calls on its delivery thread.  On Windows it is a
message-only window with a thread of its own that pumps its messages.
Either way ``handler(message, wparam, lparam)`` runs on a library-side
thread; the handler must not raise (callers guard it).
"""
import ctypes
import sys
import threading
from typing import Callable, List

from . import _native as n

Handler = Callable[[int, int, int], None]
# Windows the library may still use (the LAN listeners keep theirs until
# another replaces it): never freed.
_forever: List["MessageWindow"] = []


class MessageWindow:
    def __init__(self, handler: Handler):
        self._handler = handler
        if sys.platform == "win32":
            self._win32 = _Win32Window(handler)
            self.handle = self._win32.hwnd
        else:
            def proc(_window, message, wparam, lparam):
                handler(message, wparam, lparam)
                return 0
            self._proc = n.WindowProc(proc)
            self._record = n.Window(self._proc, 0)
            self.handle = ctypes.cast(ctypes.pointer(self._record), ctypes.c_void_p).value

    def keep_forever(self) -> "MessageWindow":
        _forever.append(self)
        return self


class _Win32Window:
    """A message-only window whose thread pumps messages into handler."""

    def __init__(self, handler: Handler):
        from ctypes import wintypes
        user32, kernel32 = ctypes.windll.user32, ctypes.windll.kernel32
        wndproc_type = ctypes.WINFUNCTYPE(ctypes.c_ssize_t, wintypes.HWND, wintypes.UINT, wintypes.WPARAM,
                                          wintypes.LPARAM)
        user32.DefWindowProcW.restype = ctypes.c_ssize_t
        user32.DefWindowProcW.argtypes = [wintypes.HWND, wintypes.UINT, wintypes.WPARAM, wintypes.LPARAM]

        def proc(hwnd, message, wparam, lparam):
            if message >= 0x0400:  # WM_USER and above: the library's messages
                handler(message, wparam or 0, lparam or 0)
                return 0
            return user32.DefWindowProcW(hwnd, message, wparam, lparam)

        self._proc = wndproc_type(proc)

        class WNDCLASS(ctypes.Structure):
            _fields_ = [("style", wintypes.UINT), ("lpfnWndProc", wndproc_type), ("cbClsExtra", ctypes.c_int),
                        ("cbWndExtra", ctypes.c_int), ("hInstance", wintypes.HINSTANCE),
                        ("hIcon", wintypes.HANDLE), ("hCursor", wintypes.HANDLE), ("hbrBackground", wintypes.HANDLE),
                        ("lpszMenuName", wintypes.LPCWSTR), ("lpszClassName", wintypes.LPCWSTR)]

        ready = threading.Event()
        self.hwnd = None

        def pump():
            name = "zudvrnet-%d" % id(self)
            cls = WNDCLASS(0, self._proc, 0, 0, kernel32.GetModuleHandleW(None), None, None, None, None, name)
            user32.RegisterClassW(ctypes.byref(cls))
            user32.CreateWindowExW.restype = wintypes.HWND
            hwnd_message = wintypes.HWND(-3)
            self.hwnd = user32.CreateWindowExW(0, name, name, 0, 0, 0, 0, 0, hwnd_message, None, None, None)
            ready.set()
            msg = wintypes.MSG()
            while user32.GetMessageW(ctypes.byref(msg), None, 0, 0) > 0:
                user32.TranslateMessage(ctypes.byref(msg))
                user32.DispatchMessageW(ctypes.byref(msg))

        threading.Thread(target=pump, name="zudvrnet-window", daemon=True).start()
        ready.wait()
