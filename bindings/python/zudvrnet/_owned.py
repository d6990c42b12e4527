"""The common frame of the objects that own a library resource."""
from typing import Any

from ._callbacks import CallbackFailures


class Owned:
    """Closes on leaving a ``with`` block; re-raises a callback's exception at its next call."""

    _closed = False

    def __init__(self, owner: str):
        self._failures = CallbackFailures(owner)

    def _pending(self) -> None:
        self._failures.raise_pending()

    def close(self) -> None:
        raise NotImplementedError

    def __enter__(self) -> Any:
        return self

    def __exit__(self, kind: Any, value: Any, traceback: Any) -> None:
        self.close()
        if kind is None:
            self._pending()

    def __del__(self) -> None:
        # An object dropped unclosed frees its resource; its thread is not the
        # library's, so the close may wait as it needs to.
        try:
            if not self._closed:
                self.close()
        except Exception:
            pass
