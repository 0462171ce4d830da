// The core of the page in the other engines: Firefox ESR (Debian's
// firefox-esr, over WebDriver BiDi with puppeteer-core) and WebKitGTK
// (Debian's WebKitWebDriver and its MiniBrowser, with selenium-webdriver, in
// a window under Xvfb). WebKit is the engine of every iPhone browser: this is
// the nearest these tests get to an iPhone. In each: the menu on the canvas
// pixel for pixel against the headless picture through the shared scaler,
// Ctrl+C and Start again, a whole questionnaire (with reduced motion, to keep
// it short) and the report's bytes against the headless program's.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { engineMissing, kFirefox, kMiniBrowser, kWebKitDriver, runNative, serveFolder, sleep } from './support.mjs';

const site = process.env.TYX_WEB_SITE;
const native = process.env.TYX_NATIVE_BUILD;
const tyxApply = join(native, 'cli', 'tyx-apply');
const expectedPicture = join(native, 'tests', 'web', 'tyx_web_expected_picture');

const kAnswers = ['Zoë', 'ZO', 'Göteborg', '19', 'f', 'TyX', 'none', 'coding', '3 years', 'fun', 'skill', 'luck'];
const kContact = 'zoe@example.org';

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

async function freePort() {
  const probe = createServer();
  await new Promise((ready) => probe.listen(0, '127.0.0.1', ready));
  const { port } = probe.address();
  await new Promise((done) => probe.close(done));
  return port;
}

// Firefox through puppeteer-core: evaluate, type, press, close.
async function openFirefox() {
  const { default: puppeteer } = await import('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'tyx-web-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: kFirefox, headless: true, userDataDir: profile,
    extraPrefsFirefox: { 'browser.download.dir': profile, 'browser.download.folderList': 2 },
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 860 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return {
    errors,
    goto: (url) => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    type: (text) => page.keyboard.type(text),
    press: async (key) => {
      if (key === 'Control+c') {
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyC');
        await page.keyboard.up('Control');
      } else {
        await page.keyboard.press(key);
      }
    },
    click: (selector) => page.click(selector),
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// WebKitGTK through WebKitWebDriver and selenium-webdriver, in a window on
// an Xvfb display of its own (keys need a real, focused window).
async function openWebKit() {
  const { Builder, Key } = await import('selenium-webdriver');
  const display = `:${100 + (process.pid % 400)}`;
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  await sleep(500);
  const port = await freePort();
  const service = spawn(kWebKitDriver, [`--port=${port}`], { stdio: 'ignore', env: { ...process.env, DISPLAY: display } });
  let driver;
  for (let tries = 0; !driver; ++tries) {
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] },
      }).build();
    } catch (error) {
      if (tries > 40) throw error;
      await sleep(250);
    }
  }
  await driver.manage().window().setRect({ x: 0, y: 0, width: 1024, height: 860 });
  const keys = { Enter: Key.ENTER, Space: ' ', 'Control+c': Key.chord(Key.CONTROL, 'c') };
  return {
    errors: [],
    goto: (url) => driver.get(url),
    evaluate: (fn, arg) => driver.executeScript(`return (${fn.toString()})(arguments[0]);`, arg),
    type: (text) => driver.actions().sendKeys(text).perform(),
    press: async (key) => {
      if (key === 'Control+c') {
        await driver.actions().keyDown(Key.CONTROL).sendKeys('c').keyUp(Key.CONTROL).perform();
      } else {
        await driver.actions().sendKeys(keys[key] || key).perform();
      }
    },
    click: async (selector) => {
      const { By } = await import('selenium-webdriver');
      await driver.findElement(By.css(selector)).click();
    },
    close: async () => {
      try {
        await driver.quit();
      } finally {
        service.kill();
        xvfb.kill();
      }
    },
  };
}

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
