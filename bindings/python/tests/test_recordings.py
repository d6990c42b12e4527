"""Recorded files: typed search, downloads to a path or file object with
progress, download tasks, record data by time."""
import datetime as dt
import io

import pytest

import zudvrnet

DAY = dt.date(2026, 12, 24)


def test_search_gives_typed_records(dvr):
    files = dvr.search(DAY, channels=[3])
    assert len(files) == 6
    first = files[0]
    assert isinstance(first, zudvrnet.RecordFile)
    assert first.name == "ch03_20261224_030000.264"
    assert first.channel == 3 and first.start == dt.datetime(2026, 12, 24, 3, 0, 0) and first.size > 0
    assert all(f.channel == 3 and f.start.date() == DAY for f in files)
    assert len(dvr.search(DAY, dt.time(3, 0), dt.time(3, 59, 59), channels=[3])) < 6
    assert {f.channel for f in dvr.search(DAY)} > {3}


def test_download_to_a_path_and_a_file_object(dvr, tmp_path):
    record = next(f for f in dvr.search(DAY, channels=[5]) if f.name == "ch05_20261224_010000.264")
    seen = []
    size = dvr.download(record, tmp_path / "clip.264", progress=lambda got, total: seen.append((got, total)))
    data = (tmp_path / "clip.264").read_bytes()
    assert size == len(data) == record.size
    assert seen[-1] == (size, size) and all(a <= b for (a, _), (b, _) in zip(seen, seen[1:]))
    sink = io.BytesIO()
    assert dvr.download(record, sink) == size
    assert sink.getvalue() == data


def test_a_progress_callback_that_raises_fails_the_download(dvr, tmp_path):
    record = dvr.search(DAY, channels=[2])[0]

    def broken(got, total):
        raise OSError("disk full")

    with pytest.raises(zudvrnet.CallbackError) as caught:
        dvr.download(record, tmp_path / "x.264", progress=broken)
    assert isinstance(caught.value.__cause__, OSError)


def test_download_tasks_run_side_by_side_and_outlive_the_device(recorder, tmp_path):
    from conftest import PASSWORD
    with zudvrnet.Device.open(recorder["host"], recorder["port"], "admin", PASSWORD) as dvr:
        records = dvr.search(DAY, channels=[1])[:2]
        expected = [r.size for r in records]
        blocks = []
        first = dvr.download_task(records[0], tmp_path / "a.264")
        second = dvr.download_task(records[1], on_data=blocks.append)
    with first, second:
        assert first.wait(30) == expected[0]
        assert second.wait(30) == expected[1] == sum(map(len, blocks))
    assert (tmp_path / "a.264").stat().st_size == expected[0]


def test_a_refused_download_is_the_recorders_error(dvr, tmp_path):
    with pytest.raises(zudvrnet.ZuError) as caught:
        dvr.download("no_such_file.264", tmp_path / "none.bin", timeout=30)
    assert caught.value.code != 0


def test_record_data_by_time_iterates_until_complete(dvr):
    # Channel 4 records from 12:00 to 12:29:59: the first 30 s of that file.
    start = dt.datetime(2026, 12, 24, 12, 0, 0)
    with dvr.record_data(4, start, dt.time(12, 0, 30)) as stream:
        received = sum(len(block) for block in stream)
        assert stream.complete
    assert received == 898
    got = []
    with dvr.record_data(4, start, start + dt.timedelta(seconds=30), got.append) as stream:
        assert stream.wait(30) == 0
    assert sum(map(len, got)) == 898
