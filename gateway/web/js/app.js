// The console: a view per address fragment (#/live, #/recordings, ...), the
// sign-in dialog, and the event feed that runs whatever the view.
import { takeTokenFromFragment, token, setToken } from './auth.js';
import { ApiError } from './api.js';
import { startFeed } from './events.js';
import { liveView } from './view_live.js';
import { recordingsView } from './view_recordings.js';
import { controlView } from './view_control.js';
import { settingsView } from './view_settings.js';
import { eventsView } from './view_events.js';
import { toast } from './dom.js';

const views = {
  live: liveView,
  recordings: recordingsView,
  control: controlView,
  settings: settingsView,
  events: eventsView,
};

let current = null;  // the shown view's teardown

// Runs a write; when the gateway wants a token (or refuses the one given),
// asks for it and tries once more. The error reaches the caller otherwise.
export async function withToken(action) {
  try {
    return await action();
  } catch (e) {
    if (!(e instanceof ApiError) || !e.needsToken) throw e;
    const ok = await askToken(token() ? 'The gateway refused the token.' : 'Changes need the gateway\'s token.');
    if (!ok) throw e;
    return action();
  }
}

function askToken(reason) {
  const dialog = document.getElementById('token-dialog');
  const input = document.getElementById('token-input');
  document.getElementById('token-reason').textContent = reason;
  document.getElementById('token-error').textContent = '';
  input.value = '';
  return new Promise((resolve) => {
    const done = (ok) => {
      dialog.close();
      document.getElementById('token-form').onsubmit = null;
      document.getElementById('token-cancel').onclick = null;
      showSignedIn();
      resolve(ok);
    };
    document.getElementById('token-form').onsubmit = (ev) => {
      ev.preventDefault();
      setToken(input.value.trim());
      done(true);
    };
    document.getElementById('token-cancel').onclick = () => done(false);
    dialog.showModal();
    input.focus();
  });
}

function showSignedIn() {
  const button = document.getElementById('sign-in');
  button.textContent = token() ? 'Sign out' : 'Sign in';
}

async function show() {
  if (takeTokenFromFragment()) showSignedIn();
  const name = (location.hash.match(/^#\/([a-z]+)/) || [])[1] || 'live';
  const view = views[name] || views.live;
  if (current) current();
  current = null;
  for (const a of document.querySelectorAll('#views a')) {
    if (a.dataset.view === name) a.setAttribute('aria-current', 'page');
    else a.removeAttribute('aria-current');
  }
  const main = document.getElementById('main');
  main.replaceChildren();
  main.dataset.view = name;
  try {
    current = await view(main, { withToken }) || null;
  } catch (e) {
    if (e instanceof ApiError && e.needsToken) {
      const ok = await askToken('Reading needs the gateway\'s token.');
      if (ok) return show();
    }
    toast(e.message, 'error');
  }
}

async function main() {
  showSignedIn();
  document.getElementById('sign-in').addEventListener('click', async () => {
    if (token()) {
      setToken('');
      showSignedIn();
      toast('Signed out');
    } else {
      await askToken('Sign in with the gateway\'s token.');
    }
  });
  window.addEventListener('hashchange', show);
  startFeed(document.getElementById('feed-list'));
  await show();
}

main();
