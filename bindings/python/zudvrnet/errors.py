"""Result codes and the exceptions that carry them.

Every failure of the library raises a subclass of :class:`ZuError`:

==================  ==========================================================
ConnectError        the recorder could not be reached or the exchange broke
                    (connect, send, receive, name lookup)
LoginRefused        the recorder refused the user; ``answer`` is its reply
Timeout             a bounded wait of a remote call ran out
NotSupported        the recorder or the library does not offer the operation
InvalidArgument     the library refused an argument before sending anything
Busy                the operation already runs, or was asked where it cannot
RecorderError       the recorder ran the request and answered with its own code
CallbackError       a Python callback of this object raised (see below)
==================  ==========================================================

Other codes of the library raise :class:`ZuError` itself.  No error is
ever raised for a result of 0.
"""
import enum
from typing import Dict, Optional

from ._tables import RESULTS

Result = enum.IntEnum("Result", [(name, value) for name, value, _ in RESULTS])
Result.__doc__ = "The library's result codes, by the public header's names (values as unsigned 32-bit words)."
Result.__module__ = __name__

_TEXTS: Dict[int, str] = {value: text for _, value, text in RESULTS}


def as_unsigned(code: int) -> int:
    return code & 0xFFFFFFFF


def result_name(code: int) -> Optional[str]:
    """The header's name of ``code`` (signed or unsigned), or None for a code it does not define."""
    try:
        return Result(as_unsigned(code)).name
    except ValueError:
        return None


def result_text(code: int) -> str:
    """The header's one-line description of ``code``."""
    return _TEXTS.get(as_unsigned(code), "not a result code of this library")


class ZuError(Exception):
    """A call failed.  ``function`` is the export, ``code`` its result as an
    unsigned word, ``result`` the :class:`Result` (None for a code the header
    does not define), ``name`` the result's name or its hexadecimal value."""

    def __init__(self, function: str, code: int, message: Optional[str] = None):
        self.function = function
        self.code = as_unsigned(code)
        try:
            self.result: Optional[Result] = Result(self.code)
        except ValueError:
            self.result = None
        self.name = self.result.name if self.result is not None else "0x%08X" % self.code
        super().__init__(message or "%s failed: %s (%s)" % (function, self.name, result_text(self.code)
                                                           if self.result is not None else "the recorder's code"))


class ConnectError(ZuError, ConnectionError):
    """The recorder could not be reached, or the exchange with it broke off."""


class Timeout(ZuError, TimeoutError):
    """A bounded wait for the recorder ran out."""


class NotSupported(ZuError):
    """The recorder or the library does not offer the operation."""


class InvalidArgument(ZuError, ValueError):
    """The library refused an argument; nothing was sent."""


class Busy(ZuError):
    """The operation already runs, or was asked from where it cannot run."""


class RecorderError(ZuError):
    """The recorder answered the request with its own non-zero code (``code``)."""


class LoginRefused(ZuError, PermissionError):
    """The recorder refused the user name or password.  ``answer`` is the
    recorder's reply as it came (0 included: any reply but 9, 10 or 11 refuses)."""

    def __init__(self, function: str, answer: int):
        self.answer = answer
        super().__init__(function, answer, "%s: the recorder refused the login (its answer: %d)" % (function, answer))


class CallbackError(ZuError):
    """A Python callback raised; the original exception is ``__cause__``."""

    def __init__(self, where: str, error: BaseException):
        super().__init__(where, 0, "a callback of %s raised %r" % (where, error))
        self.code = 0
        self.name = "callback"
        self.result = None


_KINDS = {
    ConnectError: ("ERR_CONNECT", "ERR_CONNECT_PROBE", "ERR_SEND", "ERR_RECEIVE", "ERR_BAD_ADDRESS", "ERR_RESOLVE",
                   "ERR_NO_CONTROL_SOCKET", "ERR_VSCP_RECV_FAILED", "ERR_SOCK_SEND_FAILED"),
    Timeout: ("ERR_VSCP_RECV_TIMEOUT", "ERR_SOCK_SEND_TIMEOUT"),
    NotSupported: ("ERR_NOT_SUPPORTED", "ERR_UNSUPPORTED_DEVICE", "ERR_MCTP_NOT_FOUND"),
    InvalidArgument: ("ERR_INVALID_ARG", "ERR_MCTP_INVALID_ARG"),
    Busy: ("ERR_BUSY", "ERR_TALK_ACTIVE", "ERR_UPGRADE_BUSY", "ERR_ALREADY_STARTED"),
}
_CLASS_OF = {Result[name].value: kind for kind, names in _KINDS.items() for name in names}


def error_for(function: str, code: int, minus_one: Optional[type] = None) -> ZuError:
    """The exception for a non-zero result ``code`` of ``function``; ``minus_one``
    is the class of -1 where the function gives that value a meaning of its own."""
    code = as_unsigned(code)
    if code == 0:
        raise AssertionError("no error is made of a success")
    kind = minus_one if code == 0xFFFFFFFF and minus_one else _CLASS_OF.get(code)
    if kind is None:
        kind = ZuError if code in _TEXTS else RecorderError
    return kind(function, code)


def check(function: str, code: int, minus_one: Optional[type] = None) -> None:
    """Raises the exception of ``code`` unless it is 0."""
    if code != 0:
        raise error_for(function, code, minus_one)
