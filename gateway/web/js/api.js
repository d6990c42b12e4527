// The gateway's HTTP API: JSON in and out, errors as ApiError carrying the
// gateway's JSON error (its result name and message).
import { authHeaders } from './auth.js';

export class ApiError extends Error {
  constructor(status, body) {
    super((body && (body.message || body.error)) || `HTTP ${status}`);
    this.status = status;
    this.body = body || {};
  }
  get needsToken() { return this.status === 401 || this.status === 403; }
}

const enc = encodeURIComponent;
export const recorderPath = (r) => `/api/recorders/${enc(r)}`;
export const channelPath = (r, c) => `${recorderPath(r)}/channels/${enc(c)}`;

export async function request(method, path, body) {
  const headers = { Accept: 'application/json', ...authHeaders() };
  const init = { method, headers };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, init);
  } catch (e) {
    throw new ApiError(0, { message: 'the gateway did not answer' });
  }
  const type = response.headers.get('Content-Type') || '';
  if (!response.ok) {
    let err = null;
    if (type.includes('json')) { try { err = await response.json(); } catch { /* empty */ } }
    throw new ApiError(response.status, err);
  }
  if (type.includes('json')) return response.json();
  return response;
}

export const get = (path) => request('GET', path);
export const put = (path, body) => request('PUT', path, body);
export const post = (path, body) => request('POST', path, body);

// A binary answer (snapshot, MP4) as a Blob, with the token when one is known,
// since an <img> or <a> cannot send the header itself.
export async function blob(path) {
  const response = await request('GET', path);
  if (!(response instanceof Response)) throw new ApiError(500, { message: 'unexpected JSON answer' });
  return response.blob();
}
