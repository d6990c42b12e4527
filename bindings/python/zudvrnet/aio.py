"""asyncio helpers.

Streams, talks, record data and listeners are async iterators themselves
(``async for block in dvr.live(0): ...``).  The calls that block for long
(open, search, downloads, upgrades) run here on the loop's executor::

    dvr = await aio.open_device(host, port, user, password)
    files = await aio.run(dvr.search, day)
    size = await aio.run(dvr.download, files[0], "clip.264")
"""
import asyncio
import functools
from typing import Any, Callable, TypeVar

from .device import Device

T = TypeVar("T")


async def run(function: Callable[..., T], *args: Any, **kwargs: Any) -> T:
    """Runs a blocking call of the package on the loop's default executor."""
    loop = asyncio.get_running_loop()
    return await loop.run_in_executor(None, functools.partial(function, *args, **kwargs))


async def open_device(host: str, port: int, user: str, password: str) -> Device:
    """:meth:`Device.open` without blocking the loop."""
    return await run(Device.open, host, port, user, password)
