// Recordings: the month's calendar, the files of a day on a timeline per
// channel, playback of a file or a time range, download as MP4.
import { h, toast } from './dom.js';
import { get, blob, recorderPath, channelPath } from './api.js';
import { recorders, pickRecorder } from './recorders.js';

const pad = (n) => String(n).padStart(2, '0');
const dayText = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const secondsOfDay = (iso) => {
  const t = iso.slice(11, 19).split(':').map(Number);
  return t[0] * 3600 + t[1] * 60 + (t[2] || 0);
};

export async function recordingsView(main) {
  const list = await recorders();
  if (!list.length) {
    main.append(h('p', {}, 'The gateway serves no recorder.'));
    return null;
  }
  let urls = [];
  const state = { recorder: null, month: new Date(), day: null };
  const calendar = h('div', { class: 'calendar', role: 'grid', 'aria-label': 'Days with recordings' });
  const monthTitle = h('h3', { id: 'month-title', 'aria-live': 'polite' });
  const dayPanel = h('section', { class: 'panel', 'aria-labelledby': 'day-title' },
    h('h3', { id: 'day-title' }, 'Pick a day'));
  const video = h('video', { controls: true, playsinline: true, 'aria-label': 'Playback' });
  const playing = h('p', { class: 'answer', id: 'playing' });
  const player = h('section', { class: 'panel player', 'aria-label': 'Playback' }, h('h3', {}, 'Playback'), video, playing);

  const recorder = pickRecorder(list, (name) => { state.recorder = name; drawMonth(); });
  state.recorder = recorder.value;

  const from = h('input', { type: 'time', id: 'range-from', step: 1, value: '00:00:00' });
  const to = h('input', { type: 'time', id: 'range-to', step: 1, value: '00:10:00' });
  const rangeChannel = h('select', { id: 'range-channel' });
  const fillChannels = () => {
    rangeChannel.replaceChildren(...(list.find((r) => r.name === state.recorder)?.channels || [])
      .map((c) => new Option(`channel ${c}`, c)));
  };
  fillChannels();
  recorder.addEventListener('change', fillChannels);

  const range = h('form', { class: 'row', id: 'range-form', 'aria-label': 'A time range' },
    h('div', {}, h('label', { for: 'range-channel' }, 'Channel'), rangeChannel),
    h('div', {}, h('label', { for: 'range-from' }, 'From'), from),
    h('div', {}, h('label', { for: 'range-to' }, 'To'), to),
    h('button', { type: 'submit' }, 'Play range'),
    h('button', { type: 'button', id: 'range-download', onclick: () => rangeDownload() }, 'Download range'));
  range.addEventListener('submit', (ev) => { ev.preventDefault(); play(rangePath(), 'range'); });

  main.append(h('h2', { class: 'view-title' }, 'Recordings'),
    h('div', { class: 'row' }, h('div', {}, h('label', { for: 'recorder' }, 'Recorder'), recorder)),
    h('section', { class: 'panel', 'aria-labelledby': 'month-title' },
      h('div', { class: 'row' },
        h('button', { type: 'button', 'aria-label': 'Previous month', onclick: () => moveMonth(-1) }, '‹'),
        monthTitle,
        h('button', { type: 'button', 'aria-label': 'Next month', onclick: () => moveMonth(1) }, '›')),
      calendar),
    dayPanel, player);

  function moveMonth(by) {
    state.month = new Date(state.month.getFullYear(), state.month.getMonth() + by, 1);
    drawMonth();
  }

  async function drawMonth() {
    const y = state.month.getFullYear();
    const m = state.month.getMonth();
    monthTitle.textContent = state.month.toLocaleDateString(undefined, { year: 'numeric', month: 'long' });
    let days = new Set();
    try {
      const answer = await get(`${recorderPath(state.recorder)}/calendar?month=${y}-${pad(m + 1)}`);
      // Bit i of the recorder's calendar word stands for day i + 1.
      days = new Set((answer.days || (answer.bits || []).map((b) => b + 1)));
    } catch (e) {
      toast(`calendar: ${e.message}`, 'error');
    }
    const cells = ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su'].map((d) => h('span', { class: 'dow' }, d));
    const first = (new Date(y, m, 1).getDay() + 6) % 7;
    for (let i = 0; i < first; i++) cells.push(h('span'));
    const count = new Date(y, m + 1, 0).getDate();
    for (let d = 1; d <= count; d++) {
      const date = new Date(y, m, d);
      cells.push(h('button', {
        type: 'button', class: days.has(d) ? 'has' : '', 'data-day': dayText(date),
        'aria-pressed': state.day === dayText(date) ? 'true' : 'false',
        'aria-label': `${date.toDateString()}${days.has(d) ? ', has recordings' : ''}`,
        onclick: () => showDay(dayText(date)),
      }, d));
    }
    calendar.replaceChildren(...cells);
  }

  async function showDay(day) {
    state.day = day;
    for (const b of calendar.querySelectorAll('button[data-day]')) {
      b.setAttribute('aria-pressed', b.dataset.day === day ? 'true' : 'false');
    }
    const rec = list.find((r) => r.name === state.recorder);
    const body = [h('h3', { id: 'day-title' }, day),
      h('div', { class: 'hours', 'aria-hidden': 'true' }, ...[0, 6, 12, 18, 24].map((x) => h('span', {}, `${pad(x)}:00`)))];
    const rows = [];
    for (const c of rec.channels) {
      let files = [];
      try {
        const answer = await get(`${recorderPath(state.recorder)}/recordings?day=${day}&channel=${c}`);
        files = Array.isArray(answer) ? answer : answer.recordings || answer.files || [];
      } catch (e) {
        toast(`channel ${c}: ${e.message}`, 'error');
      }
      const line = h('div', { class: 'timeline', role: 'group', 'aria-label': `channel ${c}` });
      for (const f of files) {
        const start = secondsOfDay(f.start);
        const end = Math.max(start + 60, f.end ? secondsOfDay(f.end) : start + 60);
        line.append(h('button', {
          type: 'button', class: 'clip', title: `${f.name} ${f.start.slice(11, 19)}–${(f.end || '').slice(11, 19)}`,
          'aria-label': `play ${f.name}`,
          style: `left:${(start / 864).toFixed(3)}%;width:${((end - start) / 864).toFixed(3)}%`,
          onclick: () => play(`${recorderPath(state.recorder)}/recordings/${encodeURIComponent(f.name)}?format=mp4`, f.name),
        }));
        rows.push({ c, f });
      }
      body.push(h('p', {}, `Channel ${c}: ${files.length} file${files.length === 1 ? '' : 's'}`), line);
    }
    const table = h('table', { id: 'files' },
      h('thead', {}, h('tr', {}, h('th', {}, 'Channel'), h('th', {}, 'File'), h('th', {}, 'Start'), h('th', {}, 'End'),
        h('th', {}, 'Size'), h('th', {}, ''))),
      h('tbody', {}, ...rows.map(({ c, f }) => h('tr', { 'data-file': f.name },
        h('td', {}, c), h('td', {}, f.name), h('td', {}, f.start.slice(11, 19)), h('td', {}, (f.end || '').slice(11, 19)),
        h('td', {}, f.size !== undefined ? f.size : ''),
        h('td', {},
          h('button', { type: 'button', onclick: () => play(`${recorderPath(state.recorder)}/recordings/${encodeURIComponent(f.name)}?format=mp4`, f.name) }, 'Play'),
          ' ',
          h('button', { type: 'button', class: 'download', onclick: () => download(`${recorderPath(state.recorder)}/recordings/${encodeURIComponent(f.name)}?format=mp4`, f.name.replace(/\.[^.]*$/, '') + '.mp4') }, 'Download MP4'))))));
    body.push(rows.length ? table : h('p', {}, 'No recordings on this day.'), range);
    dayPanel.replaceChildren(...body);
  }

  function rangePath() {
    const t = (v) => (v.length === 5 ? `${v}:00` : v);
    return `${channelPath(state.recorder, rangeChannel.value)}/record?from=${state.day}T${t(from.value)}` +
           `&to=${state.day}T${t(to.value)}&format=mp4`;
  }

  async function fetchUrl(path, what) {
    toast(`loading ${what}…`);
    const b = await blob(path);
    const url = URL.createObjectURL(b);
    urls.push(url);
    return url;
  }

  async function play(path, what) {
    try {
      video.src = await fetchUrl(path, what);
      playing.textContent = what;
      await video.play().catch(() => {});
    } catch (e) {
      toast(`${what}: ${e.message}`, 'error');
    }
  }

  async function download(path, name) {
    try {
      const a = h('a', { href: await fetchUrl(path, name), download: name });
      document.body.append(a);
      a.click();
      a.remove();
    } catch (e) {
      toast(`${name}: ${e.message}`, 'error');
    }
  }

  function rangeDownload() {
    download(rangePath(), `${state.recorder}-${rangeChannel.value}-${state.day}.mp4`);
  }

  await drawMonth();
  const today = dayText(new Date());
  await showDay(today);
  return () => { for (const u of urls) URL.revokeObjectURL(u); urls = []; };
}
