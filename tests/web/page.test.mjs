// The built page in Debian's Chromium: what it draws, what it saves, how it
// takes keys on a desktop and on a phone, how it ends and starts again, a
// hidden tab, reduced motion, and what it tells screen readers.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { openBrowser, runNative, serveFolder, sleep } from './support.mjs';

const site = process.env.TYX_WEB_SITE;
const native = process.env.TYX_NATIVE_BUILD;
const tyxApply = join(native, 'app', 'tyx-apply');
const expectedPicture = join(native, 'tests', 'web', 'tyx_web_expected_picture');
// Where the tests leave their screenshots of the page.
const screenshots = process.env.TYX_WEB_SCREENSHOTS || join(site, '..', 'screenshots');

const kIntro = 'So.. You want to join TyX? Okay just answer the following questions.';
const kAnswers = ['Zoë', 'ZO', 'Göteborg', '19', 'f', 'TyX', 'none', 'coding', '3 years', 'fun', 'skill', 'luck'];
const kContact = 'zoe@example.org';

let server;
let work;
before(async () => {
  server = await serveFolder(site);
  work = mkdtempSync(join(tmpdir(), 'tyx-web-test-'));
  mkdirSync(screenshots, { recursive: true });
});
after(async () => {
  await server.close();
  rmSync(work, { recursive: true, force: true });
});

async function screenText(page) {
  return page.evaluate(() => window.tyxApply.screenText());
}

async function waitForScreen(page, pattern, timeout = 20000) {
  await page.waitForFunction(
    (source) => {
      try {
        return new RegExp(source).test(window.tyxApply.screenText());
      } catch (error) {
        return false;  // the program is still loading
      }
    },
    pattern.source,
    { timeout, polling: 50 },
  );
}

// A fresh browser on the page, at the menu.
async function openPage(options = {}) {
  const browser = await openBrowser(options);
  browser.errors = [];
  browser.page.on('pageerror', (error) => browser.errors.push(error.message));
  await browser.page.goto(server.url);
  await waitForScreen(browser.page, /Choose:/);
  return browser;
}

async function liveTexts(page) {
  return page.$$eval('#live p', (lines) => lines.map((line) => line.textContent));
}

// The canvas's pixels as RGBA bytes.
async function canvasPixels(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  });
  return { width, height, bytes: Buffer.from(base64, 'base64') };
}

function expectedCanvas(snapshot, width, height) {
  const out = join(work, `expected-${width}x${height}.rgba`);
  runNative(expectedPicture, [snapshot, String(width), String(height), out]);
  return readFileSync(out);
}

function firstDifference(a, b) {
  for (let i = 0; i < Math.min(a.length, b.length); ++i) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : Math.min(a.length, b.length);
}

// The headless program's report for the same keys.
function headlessReport(script) {
  const folder = mkdtempSync(join(work, 'headless-'));
  runNative(tyxApply, ['--display=headless', `--keys=${script}`], { cwd: folder });
  return readFileSync(join(folder, 'apply.nfo'));
}

test('the menu is the headless picture scaled by the shared scaler, at any size and after a resize', async () => {
  const snaps = mkdtempSync(join(work, 'snaps-'));
  runNative(tyxApply, ['--display=headless', '--keys={Snap:menu}q', `--snapshots=${snaps}`], { cwd: snaps });
  const snapshot = join(snaps, 'menu.png');
  const browser = await openPage({ viewport: { width: 900, height: 800 }, deviceScaleFactor: 1.25 });
  try {
    for (const viewport of [{ width: 900, height: 800 }, { width: 1300, height: 1104 }, { width: 700, height: 900 }]) {
      await browser.page.setViewportSize(viewport);
      let last;
      const deadline = Date.now() + 5000;
      for (;;) {
        last = await canvasPixels(browser.page);
        const expected = expectedCanvas(snapshot, last.width, last.height);
        last.difference = firstDifference(last.bytes, expected);
        if (last.difference < 0 || Date.now() > deadline) break;
        await sleep(100);
      }
      assert.equal(last.difference, -1,
        `${last.width}x${last.height} canvas at viewport ${viewport.width}x${viewport.height}: ` +
        `first difference at pixel ${Math.floor(last.difference / 4)}`);
    }
    await browser.page.setViewportSize({ width: 1000, height: 860 });
    await sleep(300);
    await browser.page.screenshot({ path: join(screenshots, 'web.png') });
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});

test('F7, typed answers and the closing key save apply.nfo with the headless bytes; the live region follows', async () => {
  // Without motion the prompts stand at once, so the run takes seconds.
  const browser = await openPage({ reducedMotion: 'reduce' });
  const { page } = browser;
  try {
    assert.match((await liveTexts(page))[0], /^Choose:\n\[A\] :  Apply\n\[B\] :  Info\n\[Q\] :  Quit$/);
    await page.keyboard.press('F7');
    for (const answer of kAnswers) {
      await page.keyboard.type(answer);  // ë and ö come as input events, as from an input method
      await page.keyboard.press('Enter');
    }
    await page.keyboard.press('y');
    await page.keyboard.type(kContact);
    await page.keyboard.press('Enter');
    await waitForScreen(page, /\[B\] in the menu\./);
    const download = page.waitForEvent('download');
    await page.keyboard.press('Space');
    const saved = await download;
    assert.equal(saved.suggestedFilename(), 'apply.nfo');
    const bytes = readFileSync(await saved.path());
    const script = '{F7}' + kAnswers.map((answer) => `${answer}{Enter}`).join('') + `y${kContact}{Enter} q`;
    assert.deepEqual(bytes, headlessReport(script));
    assert.equal(await page.evaluate(() => localStorage.getItem('tyx-apply:apply.nfo').length), bytes.length);

    assert.equal(await page.isVisible('#save'), true);
    const mail = await page.getAttribute('#mail', 'href');
    assert.match(mail, /^mailto:hexfern@tyx\.example\?subject=apply\.nfo&body=/);
    assert.match(decodeURIComponent(mail.split('&body=')[1]), / handle {13}: Zoë\r\n/);

    const said = await liveTexts(page);
    const at = (text) => said.indexOf(text);
    assert.ok(at(kIntro) > 0, 'the introduction');
    assert.ok(at('Handle ?') > at(kIntro));
    assert.equal(at('You typed: Zoë'), at('Handle ?') + 1);
    assert.equal(at('You typed: y'), at('Have you got access to InterNet [Y/N] ?') + 1);
    assert.ok(at('Okay that\'s it now read the "application info" [B] in the menu.') > at('You typed: zoe@example.org'));
    assert.equal(said.filter((text) => text === 'Handle ?').length, 1, 'each prompt once');
    await waitForScreen(page, /Choose:/);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});

test('reduced motion shows each prompt at once in its final colour; the pauses stay', async () => {
  const browser = await openPage({ reducedMotion: 'reduce' });
  const { page } = browser;
  try {
    const pressed = Date.now();
    await page.keyboard.press('a');
    await waitForScreen(page, new RegExp(kIntro.replace(/[.?]/g, '\\$&')));
    const elapsed = Date.now() - pressed;
    assert.ok(elapsed >= 2500 && elapsed < 4500, `the introduction after ${elapsed} ms (its pause is 2600 ms)`);
    const { bytes } = await canvasPixels(page);
    let white = 0;
    for (let i = 0; i < bytes.length; i += 4) white += bytes[i] === 255 && bytes[i + 1] === 255 && bytes[i + 2] === 255;
    assert.equal(white, 0, 'no character in the fade\'s White');
  } finally {
    await browser.close();
  }
});

test('Ctrl+C ends the program with ^C under the picture, and Start again runs it anew without a reload', async () => {
  const browser = await openPage();
  const { page } = browser;
  try {
    await page.evaluate(() => { window.notReloaded = true; });
    await page.keyboard.press('Control+c');
    await page.waitForSelector('#ended:not([hidden])');
    assert.equal(await page.textContent('#last-line'), '^C');
    assert.equal(await page.getAttribute('html', 'data-exit-code'), '255');
    await page.click('#restart');
    await waitForScreen(page, /Choose:/);
    assert.equal(await page.isHidden('#ended'), true);
    await page.keyboard.press('b');
    await waitForScreen(page, /Okay,\. do like this/);
    await page.keyboard.press('x');
    await waitForScreen(page, /Choose:/);
    await page.keyboard.press('q');
    await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
    assert.equal(await page.textContent('#last-line'), 'The program has ended.');
    assert.equal(await page.getAttribute('html', 'data-exit-code'), '0');
    assert.ok((await liveTexts(page)).includes("dRUb/TYX '96"), 'the farewell, typed out');
    assert.equal(await page.evaluate(() => window.notReloaded), true);
  } finally {
    await browser.close();
  }
});

test('a full storage keeps the previous report and ends as a full disk does', async () => {
  const browser = await openPage({ reducedMotion: 'reduce' });
  const { page } = browser;
  try {
    await page.evaluate(() => {
      localStorage.setItem('tyx-apply:apply.nfo', 'the previous report');
      Storage.prototype.setItem = () => {
        throw new DOMException('full', 'QuotaExceededError');
      };
    });
    await page.keyboard.press('a');
    for (let i = 0; i < 12; ++i) await page.keyboard.press('Enter');
    await page.keyboard.press('n');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
    await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
    assert.equal(await page.textContent('#last-line'), 'Runtime error 101 at 0001:0230.');
    assert.equal(await page.getAttribute('html', 'data-exit-code'), '101');
    assert.equal(await page.evaluate(() => localStorage.getItem('tyx-apply:apply.nfo')), 'the previous report');
    assert.equal(await page.isHidden('#report'), true, 'nothing to save');
  } finally {
    await browser.close();
  }
});

test('on a phone a tap opens the hidden field, text comes by input events and the key bar has Enter and Break', async () => {
  const browser = await openPage({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true, reducedMotion: 'reduce',
  });
  const { page } = browser;
  try {
    const fits = () => page.evaluate(() => {
      const canvas = document.getElementById('screen').getBoundingClientRect();
      return document.documentElement.scrollWidth <= window.innerWidth && canvas.right <= window.innerWidth &&
        canvas.bottom <= window.innerHeight;
    });
    assert.equal(await fits(), true, 'portrait');
    // The tap lands on the hidden field that lies over the picture.
    const box = await page.locator('#screen').boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
    assert.equal(await page.isVisible('#keybar'), true);
    await page.keyboard.insertText('a');
    await waitForScreen(page, /Handle \?/);
    await page.keyboard.insertText('Zoë');
    await page.tap('#keybar [data-key=Enter]');
    await waitForScreen(page, /Handle \? {2}Zoë\s*\n/);
    assert.equal(await page.evaluate(() => document.getElementById('keys').value), ' ', 'the field is emptied');
    await page.screenshot({ path: join(screenshots, 'web-phone.png') });
    await page.tap('#keybar [data-key=Break]');
    await page.waitForSelector('#ended:not([hidden])');
    assert.equal(await page.textContent('#last-line'), '^C');
    await page.setViewportSize({ width: 844, height: 390 });
    await sleep(200);
    assert.equal(await fits(), true, 'landscape');
  } finally {
    await browser.close();
  }
});

test('a hidden page stops the program\'s time: the fade resumes where it was, nothing fast-forwards', async () => {
  const browser = await openPage();
  const { page } = browser;
  const setHidden = (hidden) => page.evaluate((hide) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hide ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hide });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const state = async () => {
    const [text, ms] = await page.evaluate(() => [window.tyxApply.screenText(), window.tyxApply.programMs()]);
    return { typed: text.split('\n')[0].trim().length, ms };
  };
  try {
    await page.keyboard.press('a');
    await waitForScreen(page, /^ {4}So\.\. Y/);  // well into the type-out
    await setHidden(true);
    const hidden = await state();
    await sleep(2000);
    const later = await state();
    assert.deepEqual(later, hidden, 'nothing moves while hidden');
    await setHidden(false);
    await sleep(800);
    const shown = await state();
    assert.ok(shown.ms - hidden.ms < 1500, `the clock went on ${shown.ms - hidden.ms} ms in 800 ms visible`);
    assert.ok(shown.typed - hidden.typed <= 9, `${shown.typed - hidden.typed} characters in 800 ms (5 expected)`);
    assert.ok(shown.typed > hidden.typed, 'the fade goes on');
  } finally {
    await browser.close();
  }
});
