// Control: the PTZ pad, the recorder's date and time, a snapshot.
import { h, toast } from './dom.js';
import { get, put, post, blob, recorderPath, channelPath } from './api.js';
import { recorders, pickRecorder } from './recorders.js';

// The two PTZ words are the recorder's own; these are the pairs the pad
// sends, editable below and kept in this browser.
const DEFAULT_PAD = {
  up: [1, 0], down: [2, 0], left: [3, 0], right: [4, 0], 'zoom in': [5, 0], 'zoom out': [6, 0], stop: [0, 0],
};
const PAD_KEY = 'zudvr.ptz';
const padWords = () => ({ ...DEFAULT_PAD, ...JSON.parse(localStorage.getItem(PAD_KEY) || '{}') });

const pad = (n) => String(n).padStart(2, '0');
const localIso = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T` +
  `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;

export async function controlView(main, { withToken }) {
  const list = await recorders();
  if (!list.length) {
    main.append(h('p', {}, 'The gateway serves no recorder.'));
    return null;
  }
  let recorder = null;
  const channel = h('select', { id: 'channel' });
  const fillChannels = () => channel.replaceChildren(
    ...(list.find((r) => r.name === recorder.value)?.channels || []).map((c) => new Option(`channel ${c}`, c)));
  recorder = pickRecorder(list, () => { fillChannels(); readTime(); });
  fillChannels();

  const answer = h('p', { class: 'answer', id: 'ptz-answer', role: 'status' });
  const send = async (name, words) => {
    try {
      await withToken(() => post(`${channelPath(recorder.value, channel.value)}/ptz`, { word1: words[0], word2: words[1] }));
      answer.textContent = `${name}: sent (${words[0]}, ${words[1]})`;
    } catch (e) {
      answer.textContent = `${name}: ${e.message}`;
      toast(e.message, 'error');
    }
  };
  const words = padWords();
  const button = (name, label) => h('button', { type: 'button', 'aria-label': name, 'data-ptz': name,
    onclick: () => send(name, padWords()[name]) }, label);
  const padGrid = h('div', { class: 'pad', role: 'group', 'aria-label': 'Pan, tilt and zoom' },
    button('zoom in', '+'), button('up', '▲'), button('zoom out', '−'),
    button('left', '◀'), button('stop', '■'), button('right', '▶'),
    h('span'), button('down', '▼'));
  padGrid.addEventListener('keydown', (ev) => {
    const keys = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', '+': 'zoom in', '-': 'zoom out', ' ': 'stop' };
    if (keys[ev.key]) { ev.preventDefault(); send(keys[ev.key], padWords()[keys[ev.key]]); }
  });

  const mapping = h('textarea', { id: 'ptz-words', rows: 4, cols: 40, 'aria-describedby': 'ptz-words-help' },
    JSON.stringify(words));
  const saveMapping = () => {
    try {
      const value = JSON.parse(mapping.value);
      for (const [k, v] of Object.entries(value)) {
        if (!(k in DEFAULT_PAD) || !Array.isArray(v) || v.length !== 2 || !v.every(Number.isInteger)) throw new Error(k);
      }
      localStorage.setItem(PAD_KEY, JSON.stringify(value));
      toast('PTZ words kept');
    } catch (e) {
      toast(`not a mapping of pad buttons to two whole numbers (${e.message})`, 'error');
    }
  };

  const clock = h('output', { id: 'recorder-time', 'aria-live': 'polite' }, '…');
  const newTime = h('input', { type: 'datetime-local', id: 'new-time', step: 1 });
  const readTime = async () => {
    try {
      const t = await get(`${recorderPath(recorder.value)}/time`);
      clock.textContent = t.time.replace('T', ' ');
      newTime.value = t.time;
    } catch (e) {
      clock.textContent = e.message;
    }
  };
  const setTime = async (value) => {
    try {
      await withToken(() => put(`${recorderPath(recorder.value)}/time`, { time: value.length === 16 ? `${value}:00` : value }));
      toast('the recorder\'s time is set');
      readTime();
    } catch (e) {
      toast(e.message, 'error');
    }
  };

  const picture = h('img', { id: 'snapshot', alt: 'Snapshot of the channel' });
  let pictureUrl = null;
  const snap = async () => {
    try {
      const b = await blob(`${channelPath(recorder.value, channel.value)}/snapshot`);
      if (pictureUrl) URL.revokeObjectURL(pictureUrl);
      pictureUrl = URL.createObjectURL(b);
      picture.src = pictureUrl;
    } catch (e) {
      toast(e.message, 'error');
    }
  };

  main.append(h('h2', { class: 'view-title' }, 'Control'),
    h('div', { class: 'row' },
      h('div', {}, h('label', { for: 'recorder' }, 'Recorder'), recorder),
      h('div', {}, h('label', { for: 'channel' }, 'Channel'), channel)),
    h('section', { class: 'panel', 'aria-labelledby': 'ptz-title' }, h('h3', { id: 'ptz-title' }, 'PTZ'), padGrid, answer,
      h('details', {}, h('summary', {}, 'The words each button sends'),
        h('p', { id: 'ptz-words-help' }, 'The recorder defines what the two PTZ words mean; set the pair each button sends.'),
        mapping, h('div', {}, h('button', { type: 'button', onclick: saveMapping }, 'Keep')))),
    h('section', { class: 'panel', 'aria-labelledby': 'time-title' }, h('h3', { id: 'time-title' }, 'Date and time'),
      h('p', {}, 'The recorder\'s clock: ', clock),
      h('div', { class: 'row' },
        h('div', {}, h('label', { for: 'new-time' }, 'New time'), newTime),
        h('button', { type: 'button', id: 'time-set', onclick: () => setTime(newTime.value) }, 'Set'),
        h('button', { type: 'button', id: 'time-now', onclick: () => setTime(localIso(new Date())) }, 'Set to this computer\'s time'),
        h('button', { type: 'button', class: 'quiet', onclick: readTime }, 'Read again'))),
    h('section', { class: 'panel snapshot', 'aria-labelledby': 'snap-title' }, h('h3', { id: 'snap-title' }, 'Snapshot'),
      h('button', { type: 'button', id: 'take-snapshot', onclick: snap }, 'Take a snapshot'), h('div', {}, picture)));
  await readTime();
  return () => { if (pictureUrl) URL.revokeObjectURL(pictureUrl); };
}
