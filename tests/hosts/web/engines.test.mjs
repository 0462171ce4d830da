// The core of the page in the other engines: Firefox ESR (Debian's
// firefox-esr, over WebDriver BiDi with puppeteer-core) and WebKitGTK
// (Debian's WebKitWebDriver and its MiniBrowser, with selenium-webdriver, in
// a window under Xvfb). WebKit is the engine of every iPhone browser: this is
// the nearest these tests get to an iPhone. In each: the menu on the canvas
// pixel for pixel against the headless picture through the shared scaler,
// Ctrl+C and Start again, a whole questionnaire (with reduced motion, to keep
// it short) and the report's bytes against the headless program's.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { openFirefox, openWebKit } from './engines.mjs';
import {
  engineMissing, kAnswers, kContact, kExpectedPicture as expectedPicture, kSite as site, kTyxApply as tyxApply,
  runNative, serveFolder, sleep,
} from './support.mjs';

let server;
let work;
before(async () => {
  server = await serveFolder(site);
  work = mkdtempSync(join(tmpdir(), 'tyx-web-engines-'));
});
after(async () => {
  await server.close();
  rmSync(work, { recursive: true, force: true });
});

async function waitFor(browser, fn, arg, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    let value;
    try {
      value = await browser.evaluate(fn, arg);
    } catch (error) {
      value = false;  // still loading
    }
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${timeoutMs} ms for ${what}`);
    await sleep(50);
  }
}

const screenMatches = (source) => {
  try {
    return new RegExp(source).test(window.tyxApply.screenText());
  } catch (error) {
    return false;
  }
};
const waitForScreen = (browser, pattern) => waitFor(browser, screenMatches, pattern.source, `the screen to show ${pattern}`);

function canvasBase64() {
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let binary = '';
  for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
  return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
}

// Keeps every report the page hands to a download, as base64.
function captureDownloads() {
  window.tyxDownloads = [];
  const create = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const reader = new FileReader();
    reader.onload = () => window.tyxDownloads.push(reader.result.split(',')[1]);
    reader.readAsDataURL(blob);
    return create.call(URL, blob);
  };
  // From the next session on, the system asks for less motion.
  const matchMedia = window.matchMedia.bind(window);
  window.matchMedia = (query) => (/prefers-reduced-motion: reduce/.test(query) ? { matches: true } : matchMedia(query));
}

async function coreChecks(browser, name) {
  await browser.goto(server.url);
  await waitForScreen(browser, /Choose:/);

  // The menu, pixel for pixel, against the headless picture through the shared scaler.
  const snaps = mkdtempSync(join(work, `snaps-${name}-`));
  runNative(tyxApply, ['--display=headless', '--keys={Snap:menu}q', `--snapshots=${snaps}`], { cwd: snaps });
  let shown;
  let expected;
  const deadline = Date.now() + 5000;
  do {
    shown = await browser.evaluate(canvasBase64);
    const out = join(work, `expected-${name}.rgba`);
    runNative(expectedPicture, [join(snaps, 'menu.png'), String(shown.width), String(shown.height), out]);
    expected = readFileSync(out);
    if (Buffer.from(shown.base64, 'base64').equals(expected)) break;
    await sleep(100);
  } while (Date.now() < deadline);
  assert.ok(shown.width > 0 && Buffer.from(shown.base64, 'base64').equals(expected),
    `${name}: the ${shown.width}x${shown.height} menu differs from the headless picture`);

  // Ctrl+C ends the program; Start again runs a new session (with reduced motion).
  await browser.evaluate(captureDownloads);
  await browser.press('Control+c');
  await waitFor(browser, () => !document.getElementById('ended').hidden, null, 'the end');
  assert.equal(await browser.evaluate(() => document.getElementById('last-line').textContent), '^C', name);
  assert.equal(await browser.evaluate(() => document.documentElement.getAttribute('data-exit-code')), '255', name);
  await browser.click('#restart');
  await waitForScreen(browser, /Choose:/);

  // A whole questionnaire, and the report's bytes.
  await browser.type('a');
  await waitForScreen(browser, /Handle \?/);
  for (const answer of kAnswers) {
    await browser.type(answer);
    await browser.press('Enter');
  }
  await browser.type('y');
  await browser.type(kContact);
  await browser.press('Enter');
  await waitForScreen(browser, /\[B\] in the menu\./);
  await browser.press('Space');
  const saved = await waitFor(browser, () => window.tyxDownloads.length && window.tyxDownloads[0], null, 'the download');
  const folder = mkdtempSync(join(work, `headless-${name}-`));
  const script = 'a' + kAnswers.map((answer) => `${answer}{Enter}`).join('') + `y${kContact}{Enter} q`;
  runNative(tyxApply, ['--display=headless', `--keys=${script}`], { cwd: folder });
  assert.deepEqual(Buffer.from(saved, 'base64'), readFileSync(join(folder, 'apply.nfo')), `${name}: the report's bytes`);
  await waitForScreen(browser, /Choose:/);
  assert.deepEqual(browser.errors, [], name);
}

for (const [name, open] of [['firefox', openFirefox], ['webkit', openWebKit]]) {
  const missing = engineMissing(name);
  test(`${name}: the menu's pixels, Ctrl+C, a whole questionnaire and the report's bytes`, { skip: missing || false }, async () => {
    const browser = await open();
    try {
      await coreChecks(browser, name);
    } finally {
      await browser.close();
    }
  });
}
