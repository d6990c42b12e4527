// The gateway's Server-Sent Events (/api/events), read with fetch so the
// bearer token can travel in its header (EventSource cannot send one).
import { authHeaders } from './auth.js';
import { h } from './dom.js';

const listeners = new Set();
export const onEvent = (fn) => { listeners.add(fn); return () => listeners.delete(fn); };

const MAX_SHOWN = 50;

export function describe(ev) {
  const where = [ev.recorder, Number.isInteger(ev.channel) && ev.channel >= 0 ? `channel ${ev.channel}` : null]
    .filter(Boolean).join(' ');
  const what = (ev.type || ev.event || 'event').replace(/_/g, ' ');
  return where ? `${where}: ${what}` : what;
}

export function eventItem(ev) {
  const time = ev.time ? new Date(ev.time) : new Date();
  return h('li', { class: `event ${ev.type || ''}`, 'data-type': ev.type || '', title: JSON.stringify(ev.fields || {}) },
    h('time', { datetime: time.toISOString() }, time.toLocaleTimeString()), ' ', describe(ev));
}

export function startFeed(list) {
  let backoff = 1000;
  const run = async () => {
    try {
      const response = await fetch('/api/events', { headers: { Accept: 'text/event-stream', ...authHeaders() } });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      backoff = 1000;
      document.body.dataset.feed = 'open';
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
      let text = '';
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        text += value;
        let cut;
        while ((cut = text.search(/\r?\n\r?\n/)) >= 0) {
          const block = text.slice(0, cut);
          text = text.slice(text.slice(cut).match(/^\r?\n\r?\n/)[0].length + cut);
          deliver(block, list);
        }
      }
    } catch (e) { /* the gateway went away: try again */ }
    document.body.dataset.feed = 'closed';
    setTimeout(run, backoff);
    backoff = Math.min(backoff * 2, 15000);
  };
  run();
}

function deliver(block, list) {
  let type = 'message';
  const data = [];
  for (const line of block.split(/\r?\n/)) {
    if (line.startsWith(':')) continue;
    const colon = line.indexOf(':');
    const field = colon < 0 ? line : line.slice(0, colon);
    const value = colon < 0 ? '' : line.slice(colon + 1).replace(/^ /, '');
    if (field === 'event') type = value;
    else if (field === 'data') data.push(value);
  }
  if (!data.length) return;
  let ev;
  try { ev = JSON.parse(data.join('\n')); } catch { return; }
  if (!ev.type) ev.type = type;
  list.prepend(eventItem(ev));
  while (list.children.length > MAX_SHOWN) list.lastChild.remove();
  for (const fn of listeners) fn(ev);
}
