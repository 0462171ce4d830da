// What the page's browser tests and benchmarks share: a static server for
// the built page, Debian's Chromium driven by playwright-core, and the
// native programs the page is compared with.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

// The built page and the native build the tests compare it with.
export const kSite = process.env.TYX_WEB_SITE;
export const kNative = process.env.TYX_NATIVE_BUILD;
export const kTyxApply = kNative && join(kNative, 'cli', 'tyx-apply');
export const kExpectedPicture = kNative && join(kNative, 'tests', 'hosts', 'web', 'tyx_web_expected_picture');

// The answers every whole questionnaire types, and the contact.
export const kAnswers = ['Zoë', 'ZO', 'Göteborg', '19', 'f', 'TyX', 'none', 'coding', '3 years', 'fun', 'skill', 'luck'];
export const kContact = 'zoe@example.org';

export const kChromium = process.env.TYX_CHROMIUM || '/usr/bin/chromium';

// This machine's closed network refuses Chromium's background connections;
// these flags keep it from trying.
const kChromiumFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the folder on 127.0.0.1 at a free port. `sent` counts the bytes
// of every answer. With `gzip`, text and modules go gzipped to a browser
// that accepts it, as from any real server.
export async function serveFolder(folder, { gzip = false } = {}) {
  const root = resolve(folder);
  const sent = [];
  const zipped = new Map();
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    let body = readFileSync(file);
    const headers = { 'content-type': kTypes[extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' };
    if (gzip && /gzip/.test(request.headers['accept-encoding'] || '') && /text|wasm|json/.test(headers['content-type'])) {
      if (!zipped.has(file)) zipped.set(file, gzipSync(body, { level: 9 }));
      body = zipped.get(file);
      headers['content-encoding'] = 'gzip';
    }
    sent.push({ path, bytes: body.length });
    response.writeHead(200, headers);
    response.end(body);
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    close: () => new Promise((done) => server.close(done)),
  };
}

export const kFirefox = process.env.TYX_FIREFOX || '/usr/bin/firefox-esr';
export const kWebKitDriver = process.env.TYX_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
export const kMiniBrowser = process.env.TYX_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Why one of the other engines cannot be tested here, or null.
export function engineMissing(name) {
  const here = new URL('.', import.meta.url).pathname;
  const has = (module) => existsSync(join(here, 'node_modules', module, 'package.json'));
  if (name === 'firefox') {
    if (!existsSync(kFirefox)) return `no Firefox at ${kFirefox}`;
    if (!has('puppeteer-core')) return 'puppeteer-core is not installed (npm ci in tests/hosts/web)';
  } else {
    if (!existsSync(kWebKitDriver)) return `no WebKitWebDriver at ${kWebKitDriver}`;
    if (!existsSync(kMiniBrowser)) return `no MiniBrowser at ${kMiniBrowser}`;
    if (!has('selenium-webdriver')) return 'selenium-webdriver is not installed (npm ci in tests/hosts/web)';
    if (spawnSync('sh', ['-c', 'command -v Xvfb']).status !== 0) return 'no Xvfb';
  }
  return null;
}

// Why the browser tests cannot run here, or null.
export function missingTools() {
  if (!existsSync(kChromium)) return `no Chromium at ${kChromium}`;
  const here = new URL('.', import.meta.url).pathname;
  if (!existsSync(join(here, 'node_modules', 'playwright-core', 'package.json'))) {
    return 'playwright-core is not installed (npm ci in tests/hosts/web)';
  }
  return null;
}

// A fresh Chromium with a fresh profile; `options` are playwright's context
// options (viewport, deviceScaleFactor, isMobile, reducedMotion ...), and
// `args`, Chromium's flags beside the usual ones.
export async function openBrowser(options = {}) {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'tyx-web-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: kChromium,
    headless: true,
    args: kChromiumFlags,
    acceptDownloads: true,
    viewport: { width: 1024, height: 900 },
    ...options,
    args: [...kChromiumFlags, ...(options.args || [])],
  });
  const page = context.pages()[0] || (await context.newPage());
  return {
    context,
    page,
    profile,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Runs a native program; throws unless it exits with one of `codes`.
export function runNative(program, args, { cwd, codes = [0] } = {}) {
  const result = spawnSync(program, args, { cwd, encoding: 'buffer' });
  if (result.error) throw result.error;
  if (!codes.includes(result.status)) {
    throw new Error(`${program} ${args.join(' ')} exited ${result.status}: ${result.stderr.toString()}`);
  }
  return result;
}

export function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}
