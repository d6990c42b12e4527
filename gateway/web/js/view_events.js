// Events: alarms and stream events as they arrive, with a filter by kind.
import { h } from './dom.js';
import { onEvent, eventItem } from './events.js';

export async function eventsView(main) {
  const list = h('ol', { class: 'events', id: 'events', 'aria-live': 'polite' });
  const kind = h('select', { id: 'event-kind' }, new Option('every kind', ''),
    ...['alarm', 'stream_lost', 'stream_restored', 'recorder_unreachable', 'recorder_back']
      .map((k) => new Option(k.replace(/_/g, ' '), k)));
  const visible = (li) => !kind.value || li.dataset.type === kind.value;
  kind.addEventListener('change', () => { for (const li of list.children) li.hidden = !visible(li); });
  for (const li of document.getElementById('feed-list').children) {
    const copy = li.cloneNode(true);
    copy.hidden = !visible(copy);
    list.append(copy);
  }
  main.append(h('h2', { class: 'view-title' }, 'Events'),
    h('div', { class: 'row' }, h('div', {}, h('label', { for: 'event-kind' }, 'Show'), kind)),
    h('p', {}, 'Alarms from the recorders and the gateway\'s stream events, newest first.'), list);
  return onEvent((ev) => {
    const li = eventItem(ev);
    li.hidden = !visible(li);
    list.prepend(li);
  });
}
