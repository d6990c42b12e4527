// Plays a channel's live fragmented MP4 (the gateway's live.mp4) in a <video>
// through Media Source Extensions, staying close to the live edge.
import { codecOf, initLength } from './mp4_codec.js';

const KEEP_SECONDS = 10;     // buffer kept behind the playhead
const MAX_LAG_SECONDS = 0.6; // beyond this behind the newest frame, jump ahead

export class LivePlayer {
  constructor(video, url, headers, onState) {
    this.video = video;
    this.url = url;
    this.headers = headers;
    this.onState = onState || (() => {});
    this.abort = new AbortController();
    this.queue = [];
    this.stopped = false;
  }

  async start() {
    this.onState('connecting');
    let response;
    try {
      response = await fetch(this.url, { headers: this.headers, signal: this.abort.signal });
    } catch (e) {
      if (!this.stopped) this.onState('error', 'the gateway did not answer');
      return;
    }
    if (!response.ok) {
      let text = `HTTP ${response.status}`;
      try { text = (await response.json()).message || text; } catch { /* not JSON */ }
      this.onState('error', text);
      return;
    }
    const reader = response.body.getReader();
    let head = new Uint8Array(0);
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        if (!this.buffer) {
          head = concat(head, value);
          const length = initLength(head);
          if (!length) continue;
          const codec = codecOf(head.subarray(0, length));
          if (!codec || !MediaSource.isTypeSupported(`video/mp4; codecs="${codec}"`)) {
            this.onState('error', `this browser cannot play ${codec || 'the stream'}`);
            this.abort.abort();
            return;
          }
          await this.open(codec);
          this.push(head);
          head = null;
          continue;
        }
        this.push(value);
      }
      if (!this.stopped) this.onState('ended', 'the stream ended');
    } catch (e) {
      if (!this.stopped) this.onState('error', 'the stream was cut');
    }
  }

  open(codec) {
    return new Promise((resolve) => {
      this.source = new MediaSource();
      this.source.addEventListener('sourceopen', () => {
        this.buffer = this.source.addSourceBuffer(`video/mp4; codecs="${codec}"`);
        this.buffer.mode = 'segments';
        this.buffer.addEventListener('updateend', () => this.drain());
        resolve();
      }, { once: true });
      this.video.src = URL.createObjectURL(this.source);
      this.video.muted = true;
    });
  }

  push(bytes) {
    this.queue.push(bytes);
    this.drain();
  }

  drain() {
    const b = this.buffer;
    if (!b || b.updating || this.stopped || this.source.readyState !== 'open') return;
    const ranges = b.buffered;
    if (ranges.length) {
      const end = ranges.end(ranges.length - 1);
      const start = ranges.start(0);
      if (end - this.video.currentTime > MAX_LAG_SECONDS) {
        this.video.currentTime = Math.max(start, end - 0.15);
      }
      if (this.video.currentTime - start > KEEP_SECONDS * 2) {
        b.remove(start, this.video.currentTime - KEEP_SECONDS);
        return;
      }
    }
    if (!this.queue.length) return;
    const next = this.queue.length === 1 ? this.queue[0] : this.queue.reduce(concat);
    this.queue = [];
    try {
      b.appendBuffer(next);
    } catch (e) {
      this.onState('error', 'the browser refused the stream');
      this.stop();
      return;
    }
    if (this.video.paused) {
      this.video.play().then(() => this.onState('playing')).catch(() => {});
    }
  }

  stop() {
    this.stopped = true;
    this.abort.abort();
    if (this.video.src) {
      URL.revokeObjectURL(this.video.src);
      this.video.removeAttribute('src');
      this.video.load();
    }
  }
}

function concat(a, b) {
  const out = new Uint8Array(a.byteLength + b.byteLength);
  out.set(a, 0);
  out.set(b, a.byteLength);
  return out;
}
