// The gateway's bearer token: taken once from the address's fragment
// (#token=..., so a wall display opens straight in), or asked for when a
// write needs it; kept for this tab only and never shown again.
const KEY = 'zudvr.token';

// True when the address carried a token.
export function takeTokenFromFragment() {
  if (!location.hash.startsWith('#token=')) return false;
  const token = new URLSearchParams(location.hash.slice(1)).get('token');
  if (token) sessionStorage.setItem(KEY, token);
  // The token leaves the address bar and the history at once.
  history.replaceState(null, '', `${location.pathname}${location.search}#/live`);
  return true;
}

export const token = () => sessionStorage.getItem(KEY) || '';
export const setToken = (t) => (t ? sessionStorage.setItem(KEY, t) : sessionStorage.removeItem(KEY));

export function authHeaders() {
  const t = token();
  return t ? { Authorization: `Bearer ${t}` } : {};
}
