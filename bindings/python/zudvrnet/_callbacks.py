"""How Python callbacks meet the library's threads.

An exception raised by a Python callback never unwinds into the library:
the trampoline catches it, logs it on the ``zudvrnet`` logger, and keeps
the first one; the next call of the object the callback belongs to (its
stream, task, listener or device) raises it as :class:`CallbackError`, with
the original as ``__cause__``.

Blocks wait in a :class:`Mailbox` for iterators, sync or async: the
library's thread waits while the mailbox is full (so no data is dropped;
only the channel concerned is slowed), and closing the mailbox ends every
wait.
"""
import asyncio
import collections
import logging
import threading
from typing import Any, Callable, Deque, List, Optional, Tuple

from .errors import CallbackError

log = logging.getLogger("zudvrnet")


class CallbackFailures:
    """The first exception the callbacks of one object raised, until it is re-raised."""

    def __init__(self, owner: str):
        self._owner = owner
        self._lock = threading.Lock()
        self._error: Optional[BaseException] = None

    @property
    def failed(self) -> bool:
        return self._error is not None

    def call(self, function: Callable[..., Any], *args: Any) -> bool:
        """Runs function(*args); False when it raised (the exception is kept)."""
        try:
            function(*args)
            return True
        except BaseException as error:  # never into the library's thread
            self.record(error)
            return False

    def record(self, error: BaseException) -> None:
        log.error("a callback of %s raised", self._owner, exc_info=error)
        with self._lock:
            if self._error is None:
                self._error = error

    def raise_pending(self) -> None:
        with self._lock:
            error, self._error = self._error, None
        if error is not None:
            raise CallbackError(self._owner, error) from error


class Closed(Exception):
    """The mailbox was closed and holds nothing more."""


class Mailbox:
    """A bounded queue between one library thread and sync or async readers."""

    def __init__(self, limit: int = 64):
        self._items: Deque[Any] = collections.deque()
        self._limit = max(1, limit)
        self._cond = threading.Condition()
        self._closed = False
        self._waiters: List[Tuple[asyncio.AbstractEventLoop, "asyncio.Future[None]"]] = []

    def _wake(self) -> None:
        self._cond.notify_all()
        waiters, self._waiters = self._waiters, []
        for loop, future in waiters:
            loop.call_soon_threadsafe(_settle, future)

    def put(self, item: Any) -> bool:
        """Adds item, waiting for room; False once the mailbox is closed."""
        with self._cond:
            self._cond.wait_for(lambda: self._closed or len(self._items) < self._limit)
            if self._closed:
                return False
            self._items.append(item)
            self._wake()
            return True

    def close(self) -> None:
        with self._cond:
            self._closed = True
            self._wake()

    def get(self, timeout: Optional[float] = None) -> Any:
        """The next item; Closed when there is none and will be none; TimeoutError after timeout seconds."""
        with self._cond:
            if not self._cond.wait_for(lambda: self._items or self._closed, timeout):
                raise TimeoutError("nothing arrived within %s s" % timeout)
            if self._items:
                item = self._items.popleft()
                self._cond.notify_all()
                return item
            raise Closed()

    async def aget(self) -> Any:
        loop = asyncio.get_running_loop()
        while True:
            with self._cond:
                if self._items:
                    item = self._items.popleft()
                    self._cond.notify_all()
                    return item
                if self._closed:
                    raise Closed()
                future: "asyncio.Future[None]" = loop.create_future()
                self._waiters.append((loop, future))
            await future


def _settle(future: "asyncio.Future[None]") -> None:
    if not future.done():
        future.set_result(None)
