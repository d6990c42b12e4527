// The gateway's web console in Debian's Chromium, against the gateway in
// front of a simulated recorder serving an H.264 clip: what a user sees and
// does, view by view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import dgram from 'node:dgram';
import { join } from 'node:path';
import { statSync, mkdirSync, copyFileSync } from 'node:fs';
import {
  tempDir, makeClip, startRecorder, startGateway, stopAll, browser, screenshot, readLog, waitLog, source,
} from './harness.mjs';

const RECORDER = '127.0.77.5';
const GATEWAY = '127.0.77.6';
const TOKEN = 'console-test-token';
const base = `http://${GATEWAY}:8080`;
// The recorder's command codes, as its request log names them.
const LIVE_START = 3;
const PTZ = 24;

let dir, log, chromium, page;

before(async () => {
  dir = tempDir();
  log = join(dir, 'requests.jsonl');
  const clip = makeClip(dir);
  // Today's recordings: the clip on channel 0 at 10:00 and on channel 1 at 14:30.
  const folder = join(dir, 'recordings');
  mkdirSync(folder);
  const d = new Date();
  const day = `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}${String(d.getDate()).padStart(2, '0')}`;
  copyFileSync(clip, join(folder, `ch00_${day}_100000-100004.264`));
  copyFileSync(clip, join(folder, `ch01_${day}_143000-143004.264`));
  await startRecorder({ address: RECORDER, password: 'lobby-secret', channelFile: clip, log,
    extra: ['--recordings', folder] });
  await startGateway(dir, `
[rtsp]
listen = "${GATEWAY}:8554"
[http]
listen = "${GATEWAY}:8080"
token_env = "ZUDVR_GATEWAY_TOKEN"
web_root = "${join(source, 'gateway', 'web')}"
[[recorder]]
name = "lobby"
host = "${RECORDER}"
port = 5000
user = "admin"
password_env = "LOBBY_PASSWORD"
channels = [0, 1]
[events]
alarms = true
`, { ZUDVR_GATEWAY_TOKEN: TOKEN, LOBBY_PASSWORD: 'lobby-secret' });
  chromium = await browser();
  page = await chromium.newPage({ viewport: { width: 1280, height: 720 }, acceptDownloads: true });
});

after(async () => {
  if (chromium) await chromium.close();
  await stopAll();
});

test('opens on the live grid and a tile plays the recorder\'s channel', async () => {
  await page.goto(`${base}/`);
  const tile = page.locator('.tile[data-recorder="lobby"][data-channel="0"] video');
  await tile.waitFor();
  await page.waitForFunction((v) => v.currentTime > 0.5 && v.videoWidth > 0,
    await tile.elementHandle(), { timeout: 20000 });
  const first = await tile.evaluate((v) => ({ t: v.currentTime, w: v.videoWidth, h: v.videoHeight }));
  assert.equal(first.w, 320);
  assert.equal(first.h, 240);
  await page.waitForFunction(([v, t]) => v.currentTime > t + 0.5, [await tile.elementHandle(), first.t], { timeout: 10000 });
  assert.equal(await page.locator('.tile').count(), 2);
  // Close to the live edge: what plays is less than a second behind the newest frame.
  const lag = await tile.evaluate((v) => v.buffered.end(v.buffered.length - 1) - v.currentTime);
  assert.ok(lag < 1, `${lag} s behind the newest frame`);
  await screenshot(page, 'live');
});

test('one recorder stream per channel, however many tabs watch', async () => {
  const second = await chromium.newPage();
  await second.goto(`${base}/#/live`);
  const v = second.locator('.tile[data-channel="0"] video');
  await v.waitFor();
  await second.waitForFunction((e) => e.currentTime > 0.5, await v.elementHandle(), { timeout: 20000 });
  await second.close();
  // Both tabs watched both channels: the recorder saw one start of each.
  const starts = readLog(log).filter((r) => r.protocol === 'media' && r.command === LIVE_START);
  assert.equal(starts.length, 2, JSON.stringify(starts));
});

test('a write with a wrong token is refused with a message', async () => {
  await page.goto(`${base}/#token=wrong-token`);
  // The token leaves the address bar.
  await page.waitForFunction(() => !location.href.includes('token'));
  await page.goto(`${base}/#/control`);
  await page.locator('[data-ptz="up"]').click();
  const dialog = page.locator('#token-dialog');
  await dialog.waitFor({ state: 'visible' });
  assert.match(await page.locator('#token-reason').textContent(), /refused/);
  await page.locator('#token-input').fill('still-wrong');
  await page.locator('#token-ok').click();
  await page.locator('#ptz-answer').filter({ hasText: /token|refused|forbidden/i }).waitFor({ timeout: 5000 });
  await screenshot(page, 'token-refused');
});

test('a PTZ click reaches the recorder', async () => {
  await page.goto(`${base}/#token=${TOKEN}`);
  await page.goto(`${base}/#/control`);
  await page.locator('[data-ptz="left"]').click();
  await page.locator('#ptz-answer').filter({ hasText: 'left: sent' }).waitFor({ timeout: 5000 });
  const ptz = await waitLog(log, (r) => r.protocol === 'media' && r.command === PTZ);
  assert.equal(ptz.length, 1, 'the recorder got one PTZ request');
  // The recorder's clock reads as a date, and setting it to this computer's time reads back.
  await page.locator('#recorder-time').filter({ hasText: /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/ }).waitFor();
  await page.locator('#new-time').fill('2026-01-02T03:04:05');
  await page.locator('#time-set').click();
  await page.locator('#recorder-time').filter({ hasText: '2026-01-02 03:04:05' }).waitFor();
  await page.locator('#take-snapshot').click();
  await page.waitForFunction(() => document.getElementById('snapshot').naturalWidth > 0, null, { timeout: 10000 });
  await screenshot(page, 'control');
});

test('a settings edit round-trips', async () => {
  await page.goto(`${base}/#/settings`);
  await page.locator('#setting-filter').fill('GUI_GetAttr');
  await page.locator('#setting-read').click();
  const word = page.locator('#w-0-0');
  await word.waitFor();
  const next = String((Number(await word.inputValue()) + 7) % 4294967296);
  await word.fill('not a number');
  await page.locator('#setting-save').click();
  await page.locator('#setting-answer').filter({ hasText: 'whole number' }).waitFor();
  await word.fill(next);
  await page.locator('#setting-save').click();
  await page.locator('#setting-answer').filter({ hasText: 'ZU_OK' }).waitFor();
  await page.locator('#setting-read').click();
  await page.waitForFunction((v) => document.getElementById('w-0-0')?.value === v, next);
  await screenshot(page, 'settings');
});

test('a search lists the recorder\'s files and a download is a playable MP4', async () => {
  await page.goto(`${base}/#/recordings`);
  const rows = page.locator('#files tbody tr');
  await rows.first().waitFor({ timeout: 15000 });
  assert.ok(await rows.count() >= 1);
  // A file plays in the page, and so does a time range of its channel.
  await rows.first().locator('button', { hasText: 'Play' }).click();
  const player = page.locator('.player video');
  await page.waitForFunction((v) => v.currentTime > 0.5 && v.videoWidth === 320, await player.elementHandle(),
    { timeout: 20000 });
  await page.locator('#range-channel').selectOption('0');
  await page.locator('#range-from').fill('10:00:00');
  await page.locator('#range-to').fill('10:00:03');
  await page.locator('#range-form button[type="submit"]').click();
  await page.locator('#playing').filter({ hasText: 'range' }).waitFor();
  await page.waitForFunction((v) => v.currentTime > 0.2, await player.elementHandle(), { timeout: 20000 });
  await screenshot(page, 'recordings');
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 30000 }),
    rows.first().locator('button.download').click(),
  ]);
  const file = join(dir, 'download.mp4');
  await download.saveAs(file);
  assert.ok(statSync(file).size > 0);
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_streams', '-of', 'json', file])
    .toString());
  assert.equal(probe.streams[0].codec_name, 'h264');
  assert.equal(probe.streams[0].width, 320);
  assert.equal(Number(probe.streams[0].nb_read_frames), 100);
});

// The recorder's alarm datagram (the mark at bytes 4 to 7, the text after
// it), from the recorder's own address to the gateway's alarm port.
function sendAlarm(text) {
  const datagram = Buffer.alloc(128);
  datagram.writeUInt32LE(1, 0);
  datagram.writeUInt32LE(0x03404324, 4);
  datagram.write(text, 24);
  const socket = dgram.createSocket('udp4');
  return new Promise((done, fail) => {
    socket.bind(0, RECORDER, () => socket.send(datagram, 26880, GATEWAY, (e) => {
      socket.close();
      if (e) fail(e); else done();
    }));
  });
}

test('an alarm from the recorder appears within two seconds', async () => {
  await page.goto(`${base}/#/events`);
  await page.locator('#events').waitFor({ state: 'attached' });
  await page.locator('body[data-feed="open"]').waitFor({ state: 'attached' });
  const sent = Date.now();
  await sendAlarm('MOTION channel 1');
  await page.locator('#events li[data-type="alarm"]').filter({ hasText: 'lobby' }).first().waitFor({ timeout: 2000 });
  assert.ok(Date.now() - sent <= 2000);
  await page.locator('#feed-list li[data-type="alarm"]').first().waitFor({ timeout: 1000 });
  await screenshot(page, 'events');
});

test('usable at phone width', async () => {
  const phone = await chromium.newPage({ viewport: { width: 390, height: 844 } });
  await phone.goto(`${base}/#/live`);
  const v = phone.locator('.tile[data-channel="0"] video');
  await v.waitFor();
  const width = await phone.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `the page is ${width} pixels wide`);
  // Every view is reached from the keyboard alone.
  await phone.keyboard.press('Tab');
  await phone.keyboard.press('Tab');
  assert.equal(await phone.evaluate(() => document.activeElement.textContent), 'Live');
  await screenshot(phone, 'phone');
  await phone.close();
});
