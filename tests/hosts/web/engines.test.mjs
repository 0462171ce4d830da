// The core of the page in the other engines: Firefox ESR (Debian's
// firefox-esr, over WebDriver BiDi with puppeteer-core) and WebKitGTK
// (Debian's WebKitWebDriver and its MiniBrowser, with selenium-webdriver, in
// a window under Xvfb). WebKit is the engine of every iPhone browser: this is
// the nearest these tests get to an iPhone. In each: the menu on the canvas
// pixel for pixel against the headless picture through the shared scaler,
// Ctrl+C and Start again, a whole questionnaire (with reduced motion, to keep
// it short) and the report's bytes against the headless program's; then a
// phone visitor's parts as far as these engines can show them: a whole
// questionnaire by composition (compositionstart/update/end as a phone's
// keyboard sends them, made by the page's script here; Chromium's tests
// use its real input method), the key bar's Enter committing a composed
// word into its own answer, a tap on a menu letter, Break asking first,
// leaving asking while a questionnaire runs, and what screen readers get.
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

// An input method's events on the page's field, as a phone's keyboard
// sends them: a composition of `text` a character at a time, committed or
// still open.
function composeInField([text, commit]) {
  const field = document.getElementById('keys');
  field.focus();
  field.dispatchEvent(new CompositionEvent('compositionstart', { data: '', bubbles: true }));
  let part = '';
  for (const character of Array.from(text)) {
    part += character;
    field.value = part;
    field.dispatchEvent(new CompositionEvent('compositionupdate', { data: part, bubbles: true }));
    field.dispatchEvent(new InputEvent('input', { data: part, inputType: 'insertCompositionText', isComposing: true, bubbles: true }));
  }
  if (commit) field.dispatchEvent(new CompositionEvent('compositionend', { data: part, bubbles: true }));
}

// The keyboard commits a word late, after the page has given it to the program.
function lateCommit(text) {
  const field = document.getElementById('keys');
  field.dispatchEvent(new CompositionEvent('compositionend', { data: text, bubbles: true }));
  field.dispatchEvent(new InputEvent('input', { data: text, inputType: 'insertText', bubbles: true }));
}

// A finger's tap on the picture at a point of the 640x480 graphics screen.
function tapGraphics([x, y]) {
  const canvas = document.getElementById('screen');
  const box = canvas.getBoundingClientRect();
  const area = window.tyxApply.area();
  const cssPerDevice = box.width / canvas.width;
  const at = {
    clientX: box.left + (area.x + x * area.width / 640) * cssPerDevice,
    clientY: box.top + (area.y + y * area.height / 480) * cssPerDevice,
    pointerType: 'touch', isPrimary: true, bubbles: true,
  };
  const field = document.getElementById('keys');
  field.dispatchEvent(new PointerEvent('pointerdown', at));
  field.dispatchEvent(new PointerEvent('pointerup', at));
}

const leaveAsks = () => {
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
};

async function phoneChecks(browser, name) {
  await browser.goto(server.url);
  await waitForScreen(browser, /Choose:/);
  // A session with reduced motion, to keep it short.
  await browser.evaluate(captureDownloads);
  await browser.press('Control+c');
  await waitFor(browser, () => !document.getElementById('ended').hidden, null, 'the end');
  await browser.click('#restart');
  await waitForScreen(browser, /Choose:/);
  // The key bar, which these engines show only on a touch screen.
  await browser.evaluate(() => {
    const style = document.createElement('style');
    style.textContent = '#keybar { display: flex !important; }';
    document.head.appendChild(style);
  });
  // What screen readers get at the menu.
  const screenLines = () => [...document.querySelectorAll('#screen-copy p')].map((p) =>
    (p.getAttribute('aria-current') ? '> ' : '') + p.textContent);
  assert.deepEqual(await browser.evaluate(screenLines), ['Choose:', 'A, Apply', 'B, Info', 'Q, Quit'], name);
  assert.deepEqual(await browser.evaluate(() => [document.querySelectorAll('main').length, document.querySelector('h1').textContent,
    document.getElementById('keys').value]), [1, 'TyX Apply', ''], `${name}: a main landmark, a heading, the field empty`);
  for (const element of ['html', 'body']) {
    assert.equal(await browser.evaluate((e) => getComputedStyle(document.querySelector(e)).overscrollBehaviorY, element), 'none',
      `${name}: ${element} without pull-to-refresh`);
  }
  assert.equal(await browser.evaluate(leaveAsks), false, `${name}: leaving the menu asks nothing`);

  // A tap on the menu's [B] shows the instructions page; any key, the menu again.
  await browser.evaluate(tapGraphics, [296, 222]);
  await waitForScreen(browser, /Okay,\. do like this/);
  await browser.type('x');
  await waitForScreen(browser, /Choose:/);
  await sleep(400);  // not a double tap
  await browser.evaluate(tapGraphics, [296, 211]);
  await waitForScreen(browser, /Handle \?/);
  await waitFor(browser, () => /Handle \? \(cursor\)$/.test(document.getElementById('screen-copy').textContent), null, 'the screen as text');
  assert.equal(await browser.evaluate(leaveAsks), true, `${name}: leaving asks while the questionnaire runs`);

  // Break asks first; Go on keeps the program running.
  await browser.click('#keybar [data-key=Break]');
  assert.equal(await browser.evaluate(() => !document.getElementById('break-ask').hidden), true, `${name}: Break asks`);
  await browser.click('#break-no');
  assert.equal(await browser.evaluate(() => document.getElementById('break-ask').hidden && document.getElementById('ended').hidden), true,
    `${name}: Go on`);

  // "Zoe" composed, still open, then the key bar's Enter: Zoe in that answer,
  // and the keyboard's late commit of it lands nowhere.
  await browser.evaluate(composeInField, ['Zoe', false]);
  await waitFor(browser, () => /Handle \? {2}Zoe/.test(window.tyxApply.screenText(true)), null, 'the composed word on the screen');
  assert.doesNotMatch(await browser.evaluate(() => window.tyxApply.screenText()), /Zoe/, `${name}: not the program's yet`);
  await browser.click('#keybar [data-key=Enter]');
  await waitForScreen(browser, /Handle abbreviation \?/);
  await browser.evaluate(lateCommit, 'Zoe');
  await sleep(300);
  const text = await browser.evaluate(() => window.tyxApply.screenText());
  assert.match(text, /Handle \? {2}Zoe\s*\n/, `${name}: Zoe in its own answer`);
  assert.match(text, /Handle abbreviation \? {2}\s*\n/, `${name}: nothing in the next`);

  // The rest by composition, committed by the keyboard or ended by the key bar's Enter.
  const answers = ['ZO', 'Göteborg', '19', 'f', 'TyX', 'none', 'coding', '3 years', 'fun', 'skill', 'luck'];
  for (const [i, answer] of answers.entries()) {
    await browser.evaluate(composeInField, [answer, i % 2 === 0]);
    await browser.click('#keybar [data-key=Enter]');
  }
  await waitForScreen(browser, /Have you got access/);
  await browser.evaluate(composeInField, ['y', true]);
  await browser.evaluate(composeInField, [kContact, false]);
  await browser.click('#keybar [data-key=Enter]');
  await waitForScreen(browser, /\[B\] in the menu\./);
  await browser.evaluate(composeInField, [' ', true]);
  const saved = await waitFor(browser, () => window.tyxDownloads.length && window.tyxDownloads[0], null, 'the download');
  const folder = mkdtempSync(join(work, `composed-${name}-`));
  const script = 'aZoe{Enter}' + answers.map((answer) => `${answer}{Enter}`).join('') + `y${kContact}{Enter} q`;
  runNative(tyxApply, ['--display=headless', `--keys=${script}`], { cwd: folder });
  assert.deepEqual(Buffer.from(saved, 'base64'), readFileSync(join(folder, 'apply.nfo')), `${name}: the composed report's bytes`);
  await waitForScreen(browser, /Choose:/);

  // Break, End it: ^C, said as words; Shift+Tab from the picture reaches the controls.
  await browser.click('#keybar [data-key=Break]');
  await browser.click('#break-yes');
  await waitFor(browser, () => !document.getElementById('ended').hidden, null, 'the end');
  assert.deepEqual(await browser.evaluate(() => [document.getElementById('last-line').textContent,
    document.getElementById('last-line-spoken').textContent, document.getElementById('keys').value]), ['^C', 'Control C', ''], name);
  await browser.evaluate(() => document.getElementById('keys').focus());
  await browser.press('Shift+Tab');
  assert.equal(await browser.evaluate(() => !!document.activeElement.closest('#under')), true, `${name}: Shift+Tab reaches the controls`);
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
  test(`${name}: a whole questionnaire by composition, the key bar's Enter committing a word, a tap on a menu letter, Break asking, leaving asking, the screen for screen readers`,
    { skip: missing || false }, async () => {
      const browser = await open();
      try {
        await phoneChecks(browser, name);
      } finally {
        await browser.close();
      }
    });
}
