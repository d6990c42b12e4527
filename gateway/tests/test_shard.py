"""Three gateways with --shard over one recorder list: every recorder is
served by exactly one, by the stable hash of its name (FNV-1a, 32 bits) or
by the shard its entry names."""
from conftest import Gateway, address, recorder_toml

NAMES = ["lobby", "garage", "attic", "porch", "yard", "gate", "hall", "dock", "roof", "cellar"]


def fnv1a(name):
    h = 2166136261
    for b in name.encode():
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def test_every_recorder_served_by_exactly_one(tmp_path, started):
    # The recorders need not answer for this: they are listed all the same.
    tail = "".join(recorder_toml(n, address(100 + i), channels=(0,)) for i, n in enumerate(NAMES))
    tail += recorder_toml("pinned", address(99), channels=(0,), extra="shard = 2")
    served = {}
    for i in range(3):
        host = address(1 + i)
        head = f'[rtsp]\nenabled = false\n[http]\nlisten = "{host}:8080"\n'
        gw = started(Gateway(tmp_path, host, tail, head=head, args=["--shard", f"{i}/3"], name=f"gw{i}"))
        status, body = gw.get_json("/api/recorders")
        assert status == 200
        served[i] = {r["name"] for r in body["recorders"]}
        assert f"(shard {i}/3)" in gw.log()
    everyone = NAMES + ["pinned"]
    assert sorted(n for names in served.values() for n in names) == sorted(everyone)  # each once
    assert "pinned" in served[2]
    for n in NAMES:
        assert n in served[fnv1a(n) % 3], n
