// Settings: every setting of the recorder by its function's name, from the
// gateway's catalogue. The documentation gives each structure's size, not
// its fields, so an entry is edited as its 32-bit words (or its bytes in hex
// when the size is not a multiple of four), each checked before saving.
import { h, toast } from './dom.js';
import { get, put, recorderPath } from './api.js';
import { recorders, pickRecorder } from './recorders.js';

const indexed = (shape) => /Indexed|BoundedCopy|FixedCount/.test(shape);
const counted = (shape) => /Array|BoundedCopy|FixedCount/.test(shape);
const paired = (shape) => /Pair/.test(shape);
const MAX_WORD = 4294967295;

function entryEditor(entry, size, n) {
  if (entry.words && size % 4 === 0) {
    return h('fieldset', { class: 'entry', 'data-entry': n },
      h('legend', {}, `Entry ${entry.entry ?? n}`),
      h('div', { class: 'fields' }, ...entry.words.map((w, i) => h('div', {},
        h('label', { for: `w-${n}-${i}` }, `word ${i} (bytes ${i * 4}–${i * 4 + 3})`),
        h('input', { id: `w-${n}-${i}`, type: 'text', pattern: '[0-9]{1,10}', required: true,
          inputmode: 'numeric', value: w, 'data-word': i, spellcheck: 'false' })))));
  }
  return h('fieldset', { class: 'entry', 'data-entry': n },
    h('legend', {}, `Entry ${entry.entry ?? n}`),
    h('label', { for: `hex-${n}` }, `${size} bytes, hex`),
    h('input', { id: `hex-${n}`, type: 'text', required: true, pattern: `[0-9a-fA-F]{${size * 2}}`,
      size: Math.min(size * 2, 80), value: entry.hex, 'data-hex': '1', spellcheck: 'false' }));
}

export async function settingsView(main, { withToken }) {
  const [list, catalogue] = await Promise.all([recorders(), get('/api/config')]);
  if (!list.length) {
    main.append(h('p', {}, 'The gateway serves no recorder.'));
    return null;
  }
  const all = catalogue.settings || catalogue;
  const byName = new Map(all.map((s) => [s.name, s]));
  const gets = all.filter((s) => s.call === 'get');
  const recorder = pickRecorder(list, () => { editor.replaceChildren(); });
  const filter = h('input', { id: 'setting-filter', type: 'search', placeholder: 'filter', 'aria-controls': 'setting' });
  const setting = h('select', { id: 'setting' });
  const fill = () => {
    const words = filter.value.toLowerCase().split(/\s+/).filter(Boolean);
    setting.replaceChildren(...gets.filter((s) => words.every((w) => s.name.toLowerCase().includes(w)))
      .map((s) => new Option(s.name.replace(/^ZU_SRDK_/, ''), s.name)));
    describe();
  };
  filter.addEventListener('input', fill);
  const index = h('input', { id: 'setting-index', type: 'number', step: 1, value: 0 });
  const count = h('input', { id: 'setting-count', type: 'number', min: 1, max: 1024, step: 1, value: 4 });
  const netdev = h('input', { id: 'setting-netdev', type: 'text', maxlength: 63, value: 'eth0' });
  const about = h('p', { id: 'setting-about', class: 'answer' });
  const options = h('div', { class: 'row' });
  const editor = h('form', { id: 'setting-editor', novalidate: true });
  const answer = h('pre', { class: 'answer', id: 'setting-answer', role: 'status' });

  function describe() {
    const s = byName.get(setting.value);
    if (!s) { about.textContent = ''; return; }
    const setter = byName.get(s.name.replace('_Get', '_Set'));
    about.textContent = `${s.shape}, ${s.size} bytes an entry; ${setter ? `saved with ${setter.name}` : 'read only'}`;
    options.replaceChildren(
      indexed(s.shape) ? h('div', {}, h('label', { for: 'setting-index' }, 'Index'), index) : '',
      counted(s.shape) ? h('div', {}, h('label', { for: 'setting-count' }, 'Entries to read'), count) : '',
      paired(s.shape) ? h('div', {}, h('label', { for: 'setting-netdev' }, 'Network device'), netdev) : '',
      h('button', { type: 'button', id: 'setting-read', class: 'primary', onclick: read }, 'Read'));
  }
  setting.addEventListener('change', () => { editor.replaceChildren(); describe(); });

  async function read() {
    const s = byName.get(setting.value);
    const q = new URLSearchParams();
    if (indexed(s.shape)) q.set('index', index.value || '0');
    if (counted(s.shape)) q.set('count', count.value || '1');
    if (paired(s.shape)) q.set('netdev', netdev.value);
    try {
      const result = await get(`${recorderPath(recorder.value)}/config/${s.name}?${q}`);
      answer.textContent = `${s.name}: ${result.result}${result.count !== undefined ? `, ${result.count} entries` : ''}`;
      show(s, result);
    } catch (e) {
      answer.textContent = `${s.name}: ${e.body.result || e.status} ${e.message}`;
    }
  }

  function show(s, result) {
    const entries = result.entries || (result.record ? [result.record] : []);
    const setter = byName.get(s.name.replace('_Get', '_Set'));
    editor.replaceChildren(...entries.map((e, n) => entryEditor(e, s.size, n)),
      setter ? h('button', { type: 'submit', id: 'setting-save', class: 'primary' }, `Save with ${setter.name.replace(/^ZU_SRDK_/, '')}`) : '');
    editor.onsubmit = async (ev) => {
      ev.preventDefault();
      const bad = [...editor.querySelectorAll('input')].find((i) => !i.checkValidity() ||
        (i.dataset.word !== undefined && !(Number(i.value) <= MAX_WORD)));
      if (bad) {
        bad.focus();
        answer.textContent = `${bad.labels[0]?.textContent || 'a field'}: ${bad.dataset.word !== undefined
          ? `a whole number from 0 to ${MAX_WORD}` : `${s.size * 2} hex digits`}`;
        return;
      }
      const body = { entries: [...editor.querySelectorAll('fieldset')].map((f) => {
        const hex = f.querySelector('[data-hex]');
        return hex ? { hex: hex.value } : { words: [...f.querySelectorAll('[data-word]')].map((i) => Number(i.value)) };
      }) };
      if (indexed(s.shape)) body.index = Number(index.value || 0);
      if (paired(s.shape)) body.netdev = netdev.value;
      try {
        const r = await withToken(() => put(`${recorderPath(recorder.value)}/config/${setter.name}`, body));
        answer.textContent = `${setter.name}: ${r.result}`;
        toast('saved');
      } catch (e) {
        answer.textContent = `${setter.name}: ${e.body.result || e.status} ${e.message}`;
      }
    };
  }

  main.append(h('h2', { class: 'view-title' }, 'Settings'),
    h('div', { class: 'row' },
      h('div', {}, h('label', { for: 'recorder' }, 'Recorder'), recorder),
      h('div', {}, h('label', { for: 'setting-filter' }, 'Find'), filter),
      h('div', {}, h('label', { for: 'setting' }, 'Setting'), setting)),
    h('section', { class: 'panel' }, about, options, editor, answer));
  fill();
  return null;
}
