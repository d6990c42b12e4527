// The opening view: every channel of every recorder as a live tile.
import { h } from './dom.js';
import { channelPath } from './api.js';
import { authHeaders } from './auth.js';
import { recorders } from './recorders.js';
import { LivePlayer } from './live_player.js';
import { onEvent } from './events.js';

const RETRY_MS = 3000;

// One tile plays one channel and starts it again after the stream ended.
class Tile {
  constructor(recorder, channel) {
    this.url = `${channelPath(recorder, channel)}/live.mp4`;
    this.video = h('video', { muted: true, playsinline: true, 'aria-label': `${recorder} channel ${channel}` });
    this.state = h('span', { class: 'state', 'data-state': 'connecting' }, 'connecting');
    this.el = h('figure', { class: 'tile', 'data-recorder': recorder, 'data-channel': channel, tabindex: 0 },
      this.video, h('figcaption', {}, h('span', { class: 'name' }, `${recorder} · ${channel}`), this.state));
    this.el.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') this.el.classList.toggle('wide');
    });
    this.video.addEventListener('dblclick', () => this.el.classList.toggle('wide'));
  }

  start() {
    if (this.stopped) return;
    this.player = new LivePlayer(this.video, this.url, authHeaders(), (s, why) => this.show(s, why));
    this.player.start();
  }

  show(state, why) {
    this.state.dataset.state = state;
    this.state.textContent = why || state;
    if ((state === 'ended' || state === 'error') && !this.stopped) {
      clearTimeout(this.retry);
      this.retry = setTimeout(() => { this.player.stop(); this.start(); }, RETRY_MS);
    }
  }

  stop() {
    this.stopped = true;
    clearTimeout(this.retry);
    if (this.player) this.player.stop();
  }
}

export async function liveView(main) {
  const list = await recorders();
  const grid = h('section', { class: 'grid', 'aria-label': 'Live channels' });
  main.append(h('h2', { class: 'view-title' }, 'Live'), grid);
  if (!list.length) grid.append(h('p', {}, 'The gateway serves no recorder.'));
  const tiles = [];
  for (const r of list) {
    for (const c of r.channels) {
      const tile = new Tile(r.name, c);
      grid.append(tile.el);
      tiles.push(tile);
      tile.start();
    }
  }
  const off = onEvent((ev) => {
    const t = tiles.find((x) => x.el.dataset.recorder === ev.recorder && x.el.dataset.channel === String(ev.channel));
    if (t && ev.type) t.el.dataset.event = ev.type;
  });
  return () => {
    off();
    for (const t of tiles) t.stop();
  };
}
