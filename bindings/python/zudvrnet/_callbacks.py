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
from typing import Any, AsyncIterator, Callable, Deque, Generic, Iterator, List, Optional, Tuple, TypeVar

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


T = TypeVar("T")


class MailboxReader(Generic[T]):
    """read(), iteration and async iteration over an object's mailbox, which
    is None when the object calls back instead."""

    _mailbox: Optional[Mailbox] = None
    _reader_kind = "stream"  # for the error of an object that calls back

    def _ended(self) -> None:
        """Runs when the mailbox has closed and holds nothing more."""

    def _readable(self) -> Mailbox:
        if self._mailbox is None:
            raise TypeError("a %s with a callback has nothing to read" % self._reader_kind)
        return self._mailbox

    def read(self, timeout: Optional[float] = None) -> Optional[T]:
        """The next item; None once the end has come; TimeoutError after ``timeout`` seconds."""
        try:
            return self._readable().get(timeout)
        except Closed:
            self._ended()
            return None

    def __iter__(self) -> Iterator[T]:
        while True:
            item = self.read()
            if item is None:
                return
            yield item

    async def __aiter__(self) -> AsyncIterator[T]:
        mailbox = self._readable()
        while True:
            try:
                yield await mailbox.aget()
            except Closed:
                self._ended()
                return
