// The built page in Debian's Chromium: what it draws, what it saves, how it
// takes keys on a desktop and on a phone, how it ends and starts again, a
// hidden tab, reduced motion, and what it tells screen readers.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  kAnswers, kContact, kExpectedPicture as expectedPicture, kSite as site, kTyxApply as tyxApply, openBrowser, runNative,
  serveFolder, sleep,
} from './support.mjs';

// Where the tests leave their screenshots of the page.
const screenshots = process.env.TYX_WEB_SCREENSHOTS || join(site, '..', 'screenshots');

const kIntro = 'So.. You want to join TyX? Okay just answer the following questions.';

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

async function waitForScreen(page, pattern, timeout = 60000) {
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

test('the menu\'s first picture comes before the program, is the headless picture, and keys typed at it wait', async () => {
  const snaps = mkdtempSync(join(work, 'snaps-'));
  runNative(tyxApply, ['--display=headless', '--keys={Snap:menu}q', `--snapshots=${snaps}`], { cwd: snaps });
  // No service worker: each load asks the server, where the test holds the
  // program's module back until it lets it come.
  // (At device scale 1: headless Chromium's emulated scales leave the
  // device-pixel box at CSS size while devicePixelRatio follows them.)
  const browser = await openBrowser({ viewport: { width: 900, height: 800 }, serviceWorkers: 'block' });
  browser.errors = [];
  browser.page.on('pageerror', (error) => browser.errors.push(error.message));
  let release;
  await browser.page.route('**/tyx-apply.wasm', async (route) => {
    await new Promise((resolve) => { release = resolve; });
    await route.continue();
  });
  const marks = () => browser.page.evaluate(() => ['tyx-first-frame', 'tyx-program-frame']
    .map((name) => performance.getEntriesByName(name).length > 0));
  try {
    for (const typed of [null, 'b']) {
      release = null;
      await browser.page.goto(server.url);
      await browser.page.waitForFunction(() => performance.getEntriesByName('tyx-first-frame').length > 0);
      assert.deepEqual(await marks(), [true, false], 'the first picture comes while the program is held back');
      const first = await canvasPixels(browser.page);
      const expected = expectedCanvas(join(snaps, 'menu.png'), first.width, first.height);
      assert.equal(firstDifference(first.bytes, expected), -1, `the first picture on a ${first.width}x${first.height} canvas`);
      if (typed) await browser.page.keyboard.press(typed);
      for (let waited = 0; !release; waited += 20) {
        assert.ok(waited < 20000, 'the page never asked for the program\'s module');
        await sleep(20);
      }
      release();
      if (typed) {
        await waitForScreen(browser.page, /Zip the generated file/);
      } else {
        await browser.page.waitForFunction(() => performance.getEntriesByName('tyx-program-frame').length > 0);
        await waitForScreen(browser.page, /Choose:/);
        const program = await canvasPixels(browser.page);
        assert.deepEqual([program.width, program.height], [first.width, first.height]);
        assert.equal(firstDifference(program.bytes, first.bytes), -1, `the program's first picture is the same pixels (${program.width}x${program.height} against ${first.width}x${first.height})`);
      }
    }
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
    assert.match((await liveTexts(page))[0], /^Choose:\nA, Apply\nB, Info\nQ, Quit$/);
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
    assert.equal(await page.textContent('#last-line-spoken'), 'Control C', '^C as words for screen readers');
    assert.ok((await liveTexts(page)).includes('Control C'));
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

// Types answers with the keyboard, each with Enter, then y, the contact and
// the closing key, and returns the download.
async function typeAnswers(page, answers) {
  for (const answer of answers) {
    await page.keyboard.type(answer);
    await page.keyboard.press('Enter');
  }
  await page.keyboard.press('y');
  await page.keyboard.type(kContact);
  await page.keyboard.press('Enter');
  await waitForScreen(page, /\[B\] in the menu\./);
  const download = page.waitForEvent('download');
  await page.keyboard.press('Space');
  return download;
}

// A whole questionnaire from the menu.
async function typeQuestionnaire(page) {
  await page.keyboard.press('a');
  return typeAnswers(page, kAnswers);
}
const kQuestionnaireScript = 'a' + kAnswers.map((answer) => `${answer}{Enter}`).join('') + `y${kContact}{Enter} `;

// The storage faults a visitor's browser may have: each still saves the
// report with its exact bytes and ends as a good write does.
const kStorageFaults = [
  { name: 'setItem throws SecurityError (site data blocked)', note: /does not let this page store data/,
    install: () => { Storage.prototype.setItem = () => { throw new DOMException('blocked', 'SecurityError'); }; } },
  { name: 'setItem throws QuotaExceededError (storage full, private mode)', note: /storage for this page is full/,
    install: () => { Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; } },
  { name: 'localStorage itself throws on access', note: /does not let this page store data/,
    install: () => {
      Object.defineProperty(window, 'localStorage', { configurable: true, get: () => { throw new DOMException('denied', 'SecurityError'); } });
    } },
];

test('a storage that keeps no copy loses nothing: the report downloads with its exact bytes, the program ends well, the page says so', async () => {
  const expected = headlessReport(kQuestionnaireScript + 'q');
  // One browser, a page of its own for each fault.
  const browser = await openBrowser({ reducedMotion: 'reduce' });
  try {
    for (const fault of kStorageFaults) {
      const page = await browser.context.newPage();
      await page.addInitScript(fault.install);
      await page.goto(server.url);
      await waitForScreen(page, /Choose:/);
      const saved = await typeQuestionnaire(page);
      assert.deepEqual(readFileSync(await saved.path()), expected, fault.name);
      await page.keyboard.press('q');
      await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
      assert.equal(await page.getAttribute('html', 'data-exit-code'), '0', fault.name);
      assert.equal(await page.textContent('#last-line'), 'The program has ended.', fault.name);
      assert.match(await page.textContent('#report-note'), fault.note, fault.name);
      assert.equal(await page.isVisible('#report-note'), true, fault.name);
      const said = await liveTexts(page);
      assert.ok(said.some((text) => text.startsWith('apply.nfo saved. ') && fault.note.test(text)), `${fault.name}: ${said.slice(-4)}`);
      // Save again still offers the same bytes.
      const again = page.waitForEvent('download');
      await page.click('#save');
      assert.deepEqual(readFileSync(await (await again).path()), expected, `${fault.name}: save again`);
      await page.close();
    }
  } finally {
    await browser.close();
  }
});

test('keys reach the program whatever document.hasFocus() says, and a key typed elsewhere brings the focus back', async () => {
  const browser = await openPage({ reducedMotion: 'reduce' });
  const { page } = browser;
  try {
    await page.evaluate(() => { document.hasFocus = () => false; });
    await page.keyboard.press('F7');
    await waitForScreen(page, /Handle \?/);
    await page.keyboard.type('Zx');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await waitForScreen(page, /Handle \? {2}Z\s*\n/);
    // The focus leaves the field (as after a download); the next key brings it back.
    await page.evaluate(() => document.getElementById('keys').blur());
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'keys');
    await page.keyboard.type('ZO');
    await page.keyboard.press('Escape');
    await page.keyboard.type('Y');
    await page.keyboard.press('Enter');
    await waitForScreen(page, /abbreviation \? {2}Y\s*\n/);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
    await page.keyboard.press('Control+c');
    await page.waitForSelector('#ended:not([hidden])');
    assert.equal(await page.textContent('#last-line'), '^C');
  } finally {
    await browser.close();
  }
});

test('for screen readers: a main landmark and a heading, the screen as lines, the field following the line, the live region over a whole run', async () => {
  const browser = await openPage({ reducedMotion: 'reduce' });
  const { page } = browser;
  try {
    const tree = await page.locator('body').ariaSnapshot();
    for (const name of ['main', 'heading "TyX Apply"', 'textbox "Keys for TyX Apply"', 'log "What TyX Apply says"',
      'region "The screen as text"', 'Shift+Tab leaves it']) {
      assert.ok(tree.includes(name), `${name} in\n${tree}`);
    }
    assert.ok(!tree.includes('img'), 'the canvas is hidden');
    // Everything the live region says (it keeps only its last 100 lines).
    await page.evaluate(() => {
      window.tyxSaid = [...document.querySelectorAll('#live p')].map((p) => p.textContent);
      new MutationObserver((changes) => changes.forEach((change) => change.addedNodes.forEach((node) => window.tyxSaid.push(node.textContent))))
        .observe(document.getElementById('live'), { childList: true });
    });
    const field = () => page.evaluate(() => {
      const keys = document.getElementById('keys');
      return { value: keys.value, selected: keys.selectionEnd - keys.selectionStart };
    });
    assert.deepEqual(await field(), { value: '', selected: 0 }, 'the field empty and nothing selected at the menu');
    const screenLines = () => page.$$eval('#screen-copy p', (lines) => lines.map((line) =>
      (line.getAttribute('aria-current') ? '> ' : '') + line.textContent));
    assert.deepEqual(await screenLines(), ['Choose:', 'A, Apply', 'B, Info', 'Q, Quit'], 'the menu as words, not the logo');
    await page.keyboard.press('a');
    await waitForScreen(page, /Handle \?/);
    await page.waitForFunction(() => /Handle \?/.test(document.getElementById('screen-copy').textContent));
    const question = await screenLines();
    assert.equal(question[0], kIntro);
    assert.equal(question[question.length - 1], '> Handle ? (cursor)', question.join('\n'));
    const steps = [{ type: 'Zo', value: 'Zo' }, { press: 'Backspace', value: 'Z' }, { type: 'ë', value: 'Zë' },
      { press: 'Escape', value: '' }, { type: 'Zoë', value: 'Zoë' }];
    for (const { type, press, value } of steps) {
      const key = type || press;
      if (press) await page.keyboard.press(press);
      else await page.keyboard.type(type);
      await page.waitForFunction((want) => document.getElementById('keys').value === want, value, { timeout: 5000 })
        .catch(async () => assert.equal((await field()).value, value, `after ${key}`));
    }
    assert.equal((await field()).selected, 0, 'nothing selected while typing');
    await page.keyboard.press('Enter');
    await typeAnswers(page, kAnswers.slice(1));
    await page.keyboard.press('q');
    await page.waitForSelector('#ended:not([hidden])', { timeout: 15000 });
    assert.equal((await field()).value, '', 'the field cleared at the end');
    const said = await page.evaluate(() => window.tyxSaid);
    const table = [
      /^Choose:\nA, Apply\nB, Info\nQ, Quit$/, 'A, Apply', 'typing out…', kIntro, 'typing out…', 'Handle ?', 'You typed: Zoë',
      'typing out…', 'Handle abbreviation ?', 'You typed: ZO',
      /^Tell us: /, 'line 1 of 3', 'You typed: fun', 'line 2 of 3', 'You typed: skill', 'line 3 of 3', 'You typed: luck',
      'Have you got access to InterNet [Y/N] ?', 'You typed: y', 'e-mail address ?', `You typed: ${kContact}`,
      'Okay that\'s it now read the "application info" [B] in the menu.',
      'apply.nfo saved.', 'Buttons under the picture: Save apply.nfo again, E-mail it to hexfern@tyx.example.',
      /^Choose:\n/, 'Q, Quit', 'typing out…', "dRUb/TYX '96", 'The program has ended.', 'A button under the picture: Start again.',
    ];
    let at = -1;
    for (const want of table) {
      const next = said.findIndex((text, i) => i > at && (typeof want === 'string' ? text === want : want.test(text)));
      assert.ok(next > at, `"${want}" after "${said[at]}" in:\n${said.join('\n')}`);
      at = next;
    }
    // Shift+Tab from the picture reaches the controls under it.
    await page.focus('#keys');
    await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate(() => !!document.activeElement.closest('#under')), 'Shift+Tab reaches the controls');
  } finally {
    await browser.close();
  }
});

test('the single file runs from file:// with no network and saves the exact bytes; the folder build from file:// says how to open it', async () => {
  const browser = await openBrowser({ reducedMotion: 'reduce', offline: true });
  const { page } = browser;
  try {
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(`file://${join(site, 'tyx-apply.html')}`);
    await waitForScreen(page, /Choose:/);
    const saved = await typeQuestionnaire(page);
    assert.deepEqual(readFileSync(await saved.path()), headlessReport(kQuestionnaireScript + 'q'));
    assert.deepEqual(errors, []);

    const said = [];
    page.on('console', (message) => { if (message.type() === 'error' || message.type() === 'warning') said.push(message.text()); });
    await page.goto(`file://${join(site, 'index.html')}`);
    await page.waitForSelector('#file-note:not([hidden])');
    assert.match(await page.textContent('#file-note'), /Open tyx-apply\.html instead/);
    await sleep(500);
    assert.deepEqual(errors, [], 'no error on the page');
    assert.deepEqual(said, [], 'nothing in the console');
    assert.match(await page.textContent('#help'), /^Menu: /, 'no load error under the picture');
    await page.click('#file-note a');
    await waitForScreen(page, /Choose:/);
    assert.match(page.url(), /tyx-apply\.html$/);
  } finally {
    await browser.close();
  }
});

test('the folder build is installable, works offline after one visit, and a new version replaces the cached one on the next visit', async () => {
  // A copy of the site that can be "published" again with a new version.
  const copy = mkdtempSync(join(work, 'site-'));
  for (const name of readdirSync(site)) copyFileSync(join(site, name), join(copy, name));
  const copyServer = await serveFolder(copy);
  const browser = await openBrowser({ reducedMotion: 'reduce' });
  const { page, context } = browser;
  try {
    await page.goto(copyServer.url);
    await waitForScreen(page, /Choose:/);
    await page.evaluate(() => navigator.serviceWorker.ready);
    // Installable to a home screen, as Chromium judges it (manifest, icons, service worker).
    const session = await context.newCDPSession(page);
    assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    await session.detach();
    // A maskable icon whose logo lies in the middle circle of 80 % a home screen may cut it to.
    const maskable = await page.evaluate(async () => {
      const manifest = await (await fetch('manifest.webmanifest')).json();
      const icon = manifest.icons.find((entry) => entry.purpose === 'maskable');
      if (!icon) return null;
      const image = new Image();
      image.src = icon.src;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context2d = canvas.getContext('2d');
      context2d.drawImage(image, 0, 0);
      const { data } = context2d.getImageData(0, 0, image.width, image.height);
      let farthest = 0;
      let lit = 0;
      for (let y = 0; y < image.height; ++y) {
        for (let x = 0; x < image.width; ++x) {
          const i = (y * image.width + x) * 4;
          if (data[i] + data[i + 1] + data[i + 2] === 0) continue;
          ++lit;
          farthest = Math.max(farthest, Math.hypot(x + 0.5 - image.width / 2, y + 0.5 - image.height / 2) / image.width);
        }
      }
      return { sizes: icon.sizes, lit, farthest };
    });
    assert.ok(maskable && maskable.lit > 0 && maskable.farthest <= 0.4, `the maskable icon: ${JSON.stringify(maskable)}`);
    // The page was fetched as ./ alone, and kept once.
    const pages = copyServer.sent.filter(({ path }) => /^\/(index\.html)?$/.test(path)).map(({ path }) => path);
    assert.ok(!pages.includes('/index.html'), `a first visit asked for ${pages.join(', ')}`);
    assert.deepEqual(await page.evaluate(async () => {
      const cache = await caches.open((await caches.keys())[0]);
      return (await cache.keys()).map((request) => new URL(request.url).pathname).filter((path) => /index|\/$/.test(path));
    }), ['/']);
    await context.setOffline(true);
    await page.reload();
    await waitForScreen(page, /Choose:/);
    assert.equal(await page.title(), 'TyX Apply');
    await page.goto(copyServer.url + 'index.html');
    await waitForScreen(page, /Choose:/);
    await page.goto(copyServer.url);
    await waitForScreen(page, /Choose:/);
    await context.setOffline(false);

    // A new version: another title, another cache name.
    const publish = (name, change) => writeFileSync(join(copy, name), change(readFileSync(join(copy, name), 'utf8')));
    publish('index.html', (text) => text.replace('<title>TyX Apply</title>', '<title>TyX Apply, new</title>'));
    publish('service-worker.js', (text) => text.replace(/tyx-apply-[^']*'/, "tyx-apply-new'"));
    await page.reload();
    await waitForScreen(page, /Choose:/);
    assert.equal(await page.title(), 'TyX Apply, new');
    await page.waitForFunction(async () => (await caches.keys()).includes('tyx-apply-new'), null, { timeout: 10000 });
    await context.setOffline(true);
    await page.reload();
    await waitForScreen(page, /Choose:/);
    assert.equal(await page.title(), 'TyX Apply, new');
  } finally {
    await browser.close();
    await copyServer.close();
  }
});

// A phone at its real device scale: Chromium's own, so the canvas has
// device pixels, not only the emulated ones.
async function openPhone(width, height, scale = 3, options = {}) {
  const browser = await openBrowser({
    viewport: { width, height }, deviceScaleFactor: scale, isMobile: true, hasTouch: true, reducedMotion: 'reduce',
    args: [`--force-device-scale-factor=${scale}`], ...options,
  });
  browser.errors = [];
  browser.page.on('pageerror', (error) => browser.errors.push(error.message));
  await browser.page.goto(server.url);
  await waitForScreen(browser.page, /Choose:/);
  return browser;
}

// What a phone shows: the canvas (CSS and device pixels), the view and its
// CSS px a column, the key bar.
async function phoneLayout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const buttons = [...document.querySelectorAll('#under button')].filter((b) => b.offsetParent)
      .map((b) => { const r = b.getBoundingClientRect(); return { text: b.textContent, width: r.width, height: r.height }; });
    const bar = document.getElementById('keybar').getBoundingClientRect();
    const view = window.tyxApply.view();
    const area = window.tyxApply.area();
    const devicePerCss = canvas.width / box.width;
    return {
      css: { left: box.left, top: box.top, width: box.width, height: box.height, bottom: box.bottom },
      device: { width: canvas.width, height: canvas.height },
      ratio: window.devicePixelRatio,
      view,
      area,
      column: area.width / (view ? view.columns : 80) / devicePerCss,
      bar: { top: bar.top, bottom: bar.bottom },
      buttons,
      // (A device scale such as 2.625 leaves a fraction of a CSS px.)
      fits: document.documentElement.scrollWidth <= window.innerWidth && box.right <= window.innerWidth + 0.5,
    };
  });
}

// Where on the page (CSS px) a point of the 640x480 graphics screen shows.
async function graphicsPoint(page, x, y) {
  return page.evaluate(([px, py]) => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const view = window.tyxApply.view() || { column: 0, row: 0, columns: 80, rows: 60 };
    const area = window.tyxApply.area();
    const cssPerDevice = box.width / canvas.width;
    return {
      x: box.left + (area.x + (px - view.column * 8) * area.width / (view.columns * 8)) * cssPerDevice,
      y: box.top + (area.y + (py - view.row * 8) * area.height / (view.rows * 8)) * cssPerDevice,
    };
  }, [x, y]);
}
// The middle of the menu's letters on the graphics screen: "   [A] :  Apply"
// drawn from x 260 with its top at y 207, [B] at 218, [Q] at 229.
const kMenuLetter = { a: { x: 296, y: 211 }, b: { x: 296, y: 222 }, q: { x: 296, y: 233 } };

async function tapMenuLetter(page, letter) {
  const point = await graphicsPoint(page, kMenuLetter[letter].x, kMenuLetter[letter].y);
  await page.touchscreen.tap(point.x, point.y);
}

const kPhones = [
  { name: '360x800', width: 360, height: 800, scale: 3 },
  { name: '390x844', width: 390, height: 844, scale: 3 },
  { name: '412x915', width: 412, height: 915, scale: 2.625 },
  { name: '800x360', width: 800, height: 360, scale: 3 },
  { name: '844x390', width: 844, height: 390, scale: 3 },
  { name: '915x412', width: 915, height: 412, scale: 2.625 },
];
const kLongAnswer = 'x'.repeat(100);

test('on phones every page is legible: 9 CSS px a column or more on the menu, the instructions page, a long answer and the farewell', async () => {
  const figures = [];
  for (const phone of kPhones) {
    const browser = await openPhone(phone.width, phone.height, phone.scale);
    const { page } = browser;
    const measure = async (screen) => {
      await sleep(300);
      const shown = await phoneLayout(page);
      figures.push(`${phone.name} @${phone.scale} ${screen}: ${shown.column.toFixed(2)} CSS px a column` +
        (shown.view ? ` (${shown.view.columns}x${shown.view.rows} cells)` : ' (whole)'));
      assert.ok(shown.column >= 9, `${phone.name} ${screen}: ${shown.column.toFixed(2)} CSS px a column`);
      assert.ok(shown.fits, `${phone.name} ${screen}: nothing wider than the screen`);
      await page.screenshot({ path: join(screenshots, `web-phone-${phone.name}-${screen}.png`), scale: 'css' });
      return shown;
    };
    try {
      const menu = await measure('menu');
      // The menu's items stand in the window: their letters are on the canvas.
      for (const letter of ['a', 'b', 'q']) {
        const point = await graphicsPoint(page, kMenuLetter[letter].x, kMenuLetter[letter].y);
        assert.ok(point.x >= menu.css.left && point.x < menu.css.left + menu.css.width, `${phone.name}: [${letter}] in view`);
      }
      await tapMenuLetter(page, 'b');
      await waitForScreen(page, /Okay,\. do like this/);
      await measure('info');
      await page.keyboard.insertText('x');
      await waitForScreen(page, /Choose:/);
      await page.keyboard.insertText('a');
      await waitForScreen(page, /Handle \?/);
      await page.keyboard.insertText(kLongAnswer);
      await waitForScreen(page, /x{70}/);
      const answer = await measure('answer');
      // The question stays in view where prompt and answer fit the window's width.
      if (answer.view.columns === 80) assert.equal(answer.view.column, 0, `${phone.name}: the question in view`);
      await page.tap('#keybar [data-key=Break]');
      await page.tap('#break-yes');
      await page.waitForSelector('#ended:not([hidden])');
      await page.tap('#restart');
      await waitForScreen(page, /Choose:/);
      await page.keyboard.insertText('q');
      await waitForScreen(page, /dRUb\/TYX '96/);
      await measure('farewell');
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  }
  console.log(figures.join('\n'));
});

test('on a phone the text screen follows the cursor, a drag moves the window, a double tap shows it whole, the key bar sits above the keyboard', async () => {
  const answersByTap = ['Zoë', 'ZO', 'Göteborg', '19', 'f', 'TyX', 'none', 'coding', '3 years', 'fun', 'skill', 'luck'];
  for (const [width, height, name] of [[390, 844, 'portrait'], [844, 390, 'landscape']]) {
    const browser = await openPhone(width, height);
    const { page } = browser;
    try {
      let shown = await phoneLayout(page);
      assert.ok(shown.fits, `${name}: nothing wider than the screen`);
      // A tap on the picture away from the menu's items lands on the hidden field over it.
      await page.touchscreen.tap(shown.css.left + 20, shown.css.top + 20);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
      assert.ok(await screenText(page).then((text) => /Choose:/.test(text)), `${name}: the tap pressed nothing`);
      await page.keyboard.insertText('a');
      await waitForScreen(page, /Handle \?/);
      await sleep(200);
      shown = await phoneLayout(page);
      assert.ok(shown.view, `${name}: a zoomed view of the text screen`);
      assert.ok(shown.column >= 9, `${name}: ${shown.column.toFixed(2)} CSS px a column`);
      assert.equal(shown.ratio, 3);
      assert.equal(shown.device.width, Math.round(shown.css.width * 3), `${name}: the canvas has the device's pixels`);
      for (const button of shown.buttons) {
        assert.ok(button.width >= 44 && button.height >= 44, `${name}: "${button.text}" is ${button.width}x${button.height}`);
      }
      await page.screenshot({ path: join(screenshots, `web-phone-${name}.png`) });
      const box = shown.css;
      // A drag to the left shows what lies to the right; the next key brings the window back.
      if (shown.view.columns < 80) {
        const session = await page.context().newCDPSession(page);
        const touch = (type, x) => session.send('Input.dispatchTouchEvent', {
          type, touchPoints: type === 'touchEnd' ? [] : [{ x, y: box.top + box.height / 2 }],
        });
        await touch('touchStart', box.left + box.width * 0.8);
        for (let x = 0.75; x >= 0.2; x -= 0.05) await touch('touchMove', box.left + box.width * x);
        await touch('touchEnd');
        await session.detach();
        await sleep(200);
        const dragged = (await phoneLayout(page)).view;
        assert.ok(dragged.column > shown.view.column, `${name}: dragged from column ${shown.view.column} to ${dragged.column}`);
        await page.keyboard.insertText('Z');
        await sleep(200);
        const back = (await phoneLayout(page)).view;
        assert.ok(back.column < dragged.column, `${name}: a key brings it back to the prompt (column ${back.column})`);
        // (A tap right after a touch ends is the browser's double tap, which clicks nothing.)
        await sleep(400);
        await page.tap('#keybar [data-key=Escape]');
        await waitForScreen(page, /Handle \? {2}\s*\n/, 5000);
      }
      // A double tap shows the whole screen, another zooms again.
      const tapTwice = async () => {
        await page.touchscreen.tap(box.left + box.width / 2, box.top + 40);
        await page.touchscreen.tap(box.left + box.width / 2, box.top + 40);
        await sleep(200);
      };
      await tapTwice();
      assert.equal((await phoneLayout(page)).view, null, `${name}: a double tap shows the whole screen`);
      await tapTwice();
      assert.deepEqual((await phoneLayout(page)).view.columns, shown.view.columns, `${name}: another zooms again`);

      // An on-screen keyboard shrinks the visual viewport: the key bar stays just above it.
      const keyboardTop = Math.round(height * 0.6);
      await page.evaluate((top) => {
        const real = window.visualViewport;
        const shrunk = { width: real.width, height: top, offsetTop: 0, offsetLeft: 0, scale: 1,
          addEventListener: () => {}, removeEventListener: () => {} };
        Object.defineProperty(window, 'visualViewport', { configurable: true, get: () => shrunk });
        window.dispatchEvent(new Event('resize'));
      }, keyboardTop);
      await sleep(200);
      shown = await phoneLayout(page);
      assert.ok(shown.bar.bottom <= keyboardTop + 0.5 && shown.bar.bottom > keyboardTop - 60,
        `${name}: the key bar at ${shown.bar.top}-${shown.bar.bottom}, the keyboard from ${keyboardTop}`);
      assert.ok(shown.css.bottom <= shown.bar.top + 0.5, `${name}: the picture above the key bar`);

      // The whole questionnaire by insertText and the key bar's Enter.
      for (const answer of answersByTap) {
        await page.keyboard.insertText(answer);
        await page.tap('#keybar [data-key=Enter]');
      }
      await waitForScreen(page, /Have you got access/);
      await page.keyboard.insertText('y');
      await page.keyboard.insertText(kContact);
      await page.tap('#keybar [data-key=Enter]');
      await waitForScreen(page, /\[B\] in the menu\./);
      const download = page.waitForEvent('download');
      await page.keyboard.insertText(' ');
      const saved = await download;
      const script = 'a' + answersByTap.map((answer) => `${answer}{Enter}`).join('') + `y${kContact}{Enter} q`;
      assert.deepEqual(readFileSync(await saved.path()), headlessReport(script), name);
      await waitForScreen(page, /Choose:/);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  }
});

// Composes each text as a phone's keyboard does, a character at a time,
// with Chromium's own input method events.
async function compose(session, text) {
  const characters = Array.from(text);
  for (let i = 1; i <= characters.length; ++i) {
    const part = characters.slice(0, i).join('');
    await session.send('Input.imeSetComposition', { text: part, selectionStart: part.length, selectionEnd: part.length });
  }
}

test('a word being composed is shown where it will stand, and the key bar\'s Enter commits it into its own answer; a whole questionnaire by composition', async () => {
  const browser = await openPhone(390, 844);
  const { page } = browser;
  try {
    const session = await page.context().newCDPSession(page);
    await page.keyboard.insertText('a');
    await waitForScreen(page, /Handle \?/);
    await page.evaluate(() => { window.tyxEvents = []; for (const type of ['compositionstart', 'compositionupdate', 'compositionend']) document.getElementById('keys').addEventListener(type, (event) => window.tyxEvents.push(type)); });
    await compose(session, 'Zoe');
    await page.waitForFunction(() => /Handle \? {2}Zoe/.test(window.tyxApply.screenText(true)));
    assert.doesNotMatch(await screenText(page), /Zoe/, 'the program has none of it while it is composed');
    assert.deepEqual([...new Set(await page.evaluate(() => window.tyxEvents))], ['compositionstart', 'compositionupdate']);
    await page.tap('#keybar [data-key=Enter]');
    await waitForScreen(page, /Handle abbreviation \?/);
    await sleep(300);
    const text = await screenText(page);
    assert.match(text, /Handle \? {2}Zoe\s*\n/, 'Zoe in its own answer');
    assert.match(text, /Handle abbreviation \? {2}\s*\n/, 'nothing in the next');
    assert.ok((await liveTexts(page)).includes('You typed: Zoe'));

    // The rest by composition: every other answer committed by the keyboard
    // (insertText while composing), the others by the key bar's Enter.
    const answers = ['ZO', 'Göteborg', '19', 'f', 'TyX', 'none', 'coding', '3 years', 'fun', 'skill', 'luck'];
    for (const [i, answer] of answers.entries()) {
      await compose(session, answer);
      if (i % 2 === 0) await session.send('Input.insertText', { text: answer });
      await page.tap('#keybar [data-key=Enter]');
    }
    await waitForScreen(page, /Have you got access/);
    await compose(session, 'y');
    await session.send('Input.insertText', { text: 'y' });
    await compose(session, kContact);
    await page.tap('#keybar [data-key=Enter]');
    await waitForScreen(page, /\[B\] in the menu\./);
    const download = page.waitForEvent('download');
    await page.keyboard.insertText(' ');
    const saved = await download;
    const script = 'aZoe{Enter}' + answers.map((answer) => `${answer}{Enter}`).join('') + `y${kContact}{Enter} q`;
    assert.deepEqual(readFileSync(await saved.path()), headlessReport(script));
    await waitForScreen(page, /Choose:/);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});

test('a character the program cannot take is said once, briefly, under the picture and in the live region', async () => {
  const browser = await openPage({ reducedMotion: 'reduce' });
  const { page } = browser;
  try {
    await page.keyboard.press('a');
    await waitForScreen(page, /Handle \?/);
    await page.keyboard.insertText('Z€o😀');
    await page.waitForSelector('#type-note:not([hidden])');
    assert.equal(await page.textContent('#type-note'), '€😀 cannot be typed here');
    await page.keyboard.insertText('€');
    await sleep(200);
    const said = (await liveTexts(page)).filter((text) => /cannot be typed here/.test(text));
    assert.deepEqual(said, ['€😀 cannot be typed here', '€ cannot be typed here']);
    await waitForScreen(page, /Handle \? {2}Zo\s*\n/);
    await page.waitForSelector('#type-note[hidden]', { state: 'attached', timeout: 6000 });
  } finally {
    await browser.close();
  }
});

test('on a phone: the hint under the picture until the first key, a tap on a menu letter presses it, Break asks first and stands away from Enter, leaving asks while a questionnaire runs', async () => {
  const browser = await openPhone(390, 844, 3, { reducedMotion: 'no-preference' });
  const { page } = browser;
  try {
    assert.equal(await page.textContent('#touch-hint'), 'Tap the picture to type; A, B, Q choose');
    assert.equal(await page.isVisible('#touch-hint'), true);
    await page.tap('#keys-toggle');
    assert.match(await page.textContent('#help'), /Drag the picture to move it; double-tap or pinch for the whole screen/);
    await page.tap('#keys-toggle');
    // The help folded again gives the picture its height back: the program
    // draws the new size before a tap is mapped onto it.
    await page.waitForFunction(() => {
      const canvas = document.getElementById('screen');
      const area = window.tyxApply.area();
      return Math.abs(canvas.width - canvas.getBoundingClientRect().width * devicePixelRatio) < 1 && area &&
        area.y + area.height <= canvas.height && area.width > 0;
    });
    await sleep(500);
    for (const element of ['html', 'body']) {
      assert.equal(await page.$eval(element, (e) => getComputedStyle(e).overscrollBehaviorY), 'none', `${element}: no pull-to-refresh`);
    }
    const gap = await page.evaluate(() => {
      const enter = document.querySelector('#keybar [data-key=Enter]').getBoundingClientRect();
      const breakKey = document.querySelector('#keybar [data-key=Break]').getBoundingClientRect();
      return breakKey.left - enter.right;
    });
    assert.ok(gap >= 88, `Break stands ${gap.toFixed(1)} CSS px from Enter`);
    // Nothing is at stake at the menu: a reload asks nothing.
    const dialogs = [];
    page.on('dialog', async (dialog) => { dialogs.push(dialog.type()); await dialog.dismiss(); });
    await tapMenuLetter(page, 'a');
    await waitForScreen(page, /^ {4}So\.\. Y/);
    assert.equal(await page.isVisible('#touch-hint'), false, 'the hint has gone with the first key');
    const said = await liveTexts(page);
    assert.ok(said.includes('A, Apply') && said.includes('typing out…'), said.join('\n'));
    // Break asks; Go on keeps the program running.
    await page.tap('#keybar [data-key=Break]');
    assert.equal(await page.isVisible('#break-ask'), true);
    assert.match(await page.textContent('#break-ask'), /End the program\? The answers are lost\./);
    await page.tap('#break-no');
    assert.equal(await page.isVisible('#break-ask'), false);
    assert.equal(await page.isHidden('#ended'), true, 'Go on: the program runs on');
    // Leaving now asks first.
    await page.reload({ timeout: 3000 }).catch(() => {});
    assert.deepEqual(dialogs, ['beforeunload']);
    assert.match(await screenText(page), /So\.\. Y/, 'still the same session');
    await page.tap('#keybar [data-key=Break]');
    await page.tap('#break-yes');
    await page.waitForSelector('#ended:not([hidden])');
    assert.equal(await page.textContent('#last-line'), '^C');
    // Ended: leaving asks nothing.
    await page.reload();
    await waitForScreen(page, /Choose:/);
    assert.deepEqual(dialogs, ['beforeunload']);
    assert.deepEqual(browser.errors, []);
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
