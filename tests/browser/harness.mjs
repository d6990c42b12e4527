// Starts what a console test needs inside the test's network namespace: an
// H.264 clip made by ffmpeg, a simulated recorder, the gateway in front of it
// and Debian's Chromium; and stops them all again.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import net from 'node:net';
import { chromium } from 'playwright-core';

export const build = resolve(process.env.ZU_BUILD_DIR || 'build/linux');
export const source = resolve(process.env.ZU_SOURCE_DIR || '.');
export const shots = process.env.ZU_SCREENSHOT_DIR || join(build, 'console-screenshots');

const children = [];

export function tempDir() {
  return mkdtempSync(join(tmpdir(), 'zudvr-console-'));
}

// A 320x240, 25 frames per second H.264 elementary stream.
export function makeClip(dir, seconds = 4) {
  const out = join(dir, 'clip.264');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', `testsrc=size=320x240:rate=25`,
    '-t', String(seconds), '-c:v', 'libx264', '-g', '25', '-bf', '0', '-pix_fmt', 'yuv420p',
    '-bsf:v', 'h264_mp4toannexb', '-f', 'h264', out]);
  return out;
}

export function waitPort(host, port, ms = 20000) {
  const until = Date.now() + ms;
  return new Promise((done, fail) => {
    const attempt = () => {
      const s = net.connect({ host, port });
      s.once('connect', () => { s.destroy(); done(); });
      s.once('error', () => {
        s.destroy();
        if (Date.now() > until) fail(new Error(`nothing listens on ${host}:${port}`));
        else setTimeout(attempt, 50);
      });
    };
    attempt();
  });
}

export function start(program, args, env, name) {
  const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  const keep = (d) => { child.output += d.toString(); };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  child.name = name || program;
  children.push(child);
  return child;
}

export function stopAll() {
  return Promise.all(children.splice(0).map((c) => new Promise((done) => {
    if (c.exitCode !== null || c.signalCode !== null) return done();
    const t = setTimeout(() => c.kill('SIGKILL'), 10000);
    c.once('exit', () => { clearTimeout(t); done(); });
    c.kill('SIGTERM');
  })));
}

export const simBinary = () => join(build, 'sim', 'zudvr-sim');
export const gatewayBinary = () => join(build, 'gateway', 'service', 'zudvr-gateway');

export async function startRecorder({ address, port = 5000, password, channelFile, log, extra = [] }) {
  const args = ['--address', address, '--port', String(port), '--user', 'admin'];
  if (channelFile) args.push('--channel-file', `0:${channelFile}`, '--channel-file', `1:${channelFile}`);
  if (log) args.push('--log', log);
  const sim = start(simBinary(), [...args, ...extra], { ZUDVR_SIM_PASSWORD: password }, 'zudvr-sim');
  await waitPort(address, port);
  return sim;
}

export async function startGateway(dir, config, env) {
  const file = join(dir, 'gateway.toml');
  writeFileSync(file, config);
  const gw = start(gatewayBinary(), ['--config', file], env, 'zudvr-gateway');
  const http = config.match(/\[http\][^[]*listen\s*=\s*"([^"]+)"/);
  const [host, port] = http[1].split(':');
  await waitPort(host, Number(port));
  return gw;
}

export async function browser() {
  const b = await chromium.launch({
    executablePath: process.env.ZU_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  return b;
}

export function screenshot(page, name) {
  if (!existsSync(shots)) mkdirSync(shots, { recursive: true });
  return page.screenshot({ path: join(shots, `${name}.png`) });
}

// Waits until the recorder's request log holds a request that passes test.
export async function waitLog(file, test, ms = 5000) {
  const until = Date.now() + ms;
  for (;;) {
    const found = readLog(file).filter(test);
    if (found.length || Date.now() > until) return found;
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const readLog = (file) => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);
