"""SIGHUP: the file read again; only recorders whose entry changed are
closed and opened again; a broken file changes nothing."""
import signal

from conftest import Gateway, Sim, address, recorder_toml, wait_for


def opens(sim):
    """Identification requests: one per open of the device."""
    return sum(1 for r in sim.request_lines() if r.get("command") == 10)


def test_sighup_reloads_changed_recorders_only(tmp_path, started):
    lobby, garage, attic, porch = (started(Sim(tmp_path, address(10 + i))) for i in range(4))
    v1 = (recorder_toml("lobby", lobby.host) + recorder_toml("garage", garage.host) +
          recorder_toml("attic", attic.host))
    gw = started(Gateway(tmp_path, address(1), v1))
    for n in ("lobby", "garage", "attic"):
        gw.wait_state(n, "online")
    since = gw.recorder("lobby")["since"]
    assert opens(lobby) == 1 and opens(garage) == 1

    head = gw.config.read_text().split("[[recorder]]")[0]
    gw.config.write_text(head + recorder_toml("lobby", lobby.host) + recorder_toml("garage", garage.host, channels=(0,)) +
                         recorder_toml("porch", porch.host))
    gw.proc.send_signal(signal.SIGHUP)
    wait_for(lambda: "reload: added porch, removed attic, changed garage, kept 1" in gw.log(), 30, "the reload")
    gw.wait_state("porch", "online")
    gw.wait_state("garage", "online")
    status, body = gw.get_json("/api/recorders")
    assert [r["name"] for r in body["recorders"]] == ["garage", "lobby", "porch"]
    assert [c["channel"] for c in gw.recorder("garage")["channels"]] == [0]
    assert gw.request("GET", "/api/recorders/attic")[0] == 404
    # The unchanged recorder kept its device.
    assert gw.recorder("lobby")["since"] == since and opens(lobby) == 1
    assert opens(garage) == 2

    # A broken file: every error logged with its line, nothing changed.
    gw.config.write_text(head + '[[recorder]]\nname = "x y"\n')
    gw.proc.send_signal(signal.SIGHUP)
    wait_for(lambda: "reload: the configuration has errors; nothing changed" in gw.log(), 30, "the refused reload")
    assert f"reload: {gw.config}:" in gw.log()
    status, body = gw.get_json("/api/recorders")
    assert [r["name"] for r in body["recorders"]] == ["garage", "lobby", "porch"]
