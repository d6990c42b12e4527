// The recorders as the gateway lists them, with their channels as numbers.
import { get } from './api.js';

export async function recorders() {
  const answer = await get('/api/recorders');
  const list = Array.isArray(answer) ? answer : answer.recorders || [];
  return list.map((r) => ({
    ...r,
    channels: (r.channels || []).map((c) => (typeof c === 'object' ? c.channel : c)),
  }));
}

// A <select> of recorders, keeping the choice across views.
export function pickRecorder(list, onChange) {
  const select = document.createElement('select');
  select.id = 'recorder';
  for (const r of list) select.append(new Option(r.name, r.name));
  const kept = sessionStorage.getItem('zudvr.recorder');
  if (kept && list.some((r) => r.name === kept)) select.value = kept;
  select.addEventListener('change', () => {
    sessionStorage.setItem('zudvr.recorder', select.value);
    onChange(select.value);
  });
  return select;
}
