// The page's look choice in Debian's Chromium: with a VGA monitor's look
// the canvas shows, pixel for pixel, what the window shows with
// --look=monitor at the same size (the native program in a window on an
// Xvfb of the test's own, captured with xwd), and the browser remembers the
// choice for the next visit.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { kSite as site, kTyxApply as tyxApply, openBrowser, serveFolder, sleep } from './support.mjs';

const screenshots = process.env.TYX_WEB_SCREENSHOTS || join(site, '..', 'screenshots');
// A canvas three times the graphics screen or more, so the look shows in
// graphics (480 rows) and in text (400 rows).
const kViewport = { width: 2000, height: 1700 };

function missingXTools() {
  for (const tool of ['Xvfb', 'xdotool', 'xwd']) {
    if (spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0) return `${tool} is not installed`;
  }
  return false;
}

// An Xvfb on a display number it picks itself.
async function startXvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-noreset', '-screen', '0', '2400x2000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', () => reject(new Error('Xvfb ended')));
    setTimeout(() => reject(new Error('Xvfb did not start')), 20000);
  });
  return { display: `:${number}`, stop: () => server.kill('SIGTERM') };
}

function onDisplay(display, command, args) {
  const result = spawnSync(command, args, { env: { ...process.env, DISPLAY: display }, encoding: 'buffer', timeout: 60000,
    maxBuffer: 256 * 1024 * 1024 });
  return result.stdout || Buffer.alloc(0);
}

// The RGB bytes of an xwd dump of 32-bit pixels (the header and colour
// map big-endian, the pixels in the server's byte order).
function xwdRgb(data) {
  if (data.length < 100) return null;
  const word = (field) => data.readUInt32BE(field * 4);
  const headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
  const bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
  const masks = [word(14), word(15), word(16)];
  const start = headerSize + colours * 12;
  if (bitsPerPixel !== 32 || data.length < start + bytesPerLine * height) return null;
  const shifts = masks.map((mask) => 31 - Math.clz32(mask & -mask));
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = start + y * bytesPerLine + x * 4;
      const value = byteOrder === 0 ? data.readUInt32LE(at) : data.readUInt32BE(at);
      for (let c = 0; c < 3; ++c) rgb[(y * width + x) * 3 + c] = ((value & masks[c]) >>> shifts[c]) & 0xFF;
    }
  }
  return { width, height, rgb };
}

async function canvasRgb(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 4) binary += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  });
  return { width, height, rgb: Buffer.from(base64, 'base64') };
}

async function waitForScreen(page, pattern) {
  await page.waitForFunction((source) => {
    try {
      return new RegExp(source).test(window.tyxApply.screenText());
    } catch (error) {
      return false;
    }
  }, pattern.source, { timeout: 60000, polling: 50 });
}

let server;
let work;
before(async () => {
  server = await serveFolder(site);
  work = mkdtempSync(join(tmpdir(), 'tyx-web-look-'));
  mkdirSync(screenshots, { recursive: true });
});
after(async () => {
  await server.close();
  rmSync(work, { recursive: true, force: true });
});

test('the monitor look on the page is the window\'s, pixel for pixel, and the browser remembers it',
  { skip: missingXTools() }, async () => {
    const browser = await openBrowser({ viewport: kViewport });
    const xvfb = await startXvfb();
    let program = null;
    try {
      const page = browser.page;
      await page.goto(server.url);
      await waitForScreen(page, /Choose:/);
      assert.equal(await page.isChecked('#look'), false, 'sharp unless chosen');
      await sleep(500);
      await page.screenshot({ path: join(screenshots, 'web-sharp-large.png') });
      await page.check('#look');
      await page.reload();
      await waitForScreen(page, /Choose:/);
      assert.equal(await page.isChecked('#look'), true, 'the choice is remembered');

      program = spawn(tyxApply, ['--display=window', '--look=monitor'], {
        cwd: work, env: { ...process.env, DISPLAY: xvfb.display, WAYLAND_DISPLAY: '' }, stdio: 'ignore',
      });
      const found = onDisplay(xvfb.display, 'xdotool', ['search', '--sync', '--name', '^TyX Apply$']).toString();
      const window = found.split('\n')[0];
      assert.ok(window, 'the window opened');

      // The menu (graphics), then the instructions page (text, with its
      // blinking cursor, so a capture may be in either phase).
      for (const [screen, key, shot] of [[/Choose:/, null, 'web-monitor-large.png'], [/do like this/, 'b', null]]) {
        if (key) {
          await page.keyboard.press(key);
          onDisplay(xvfb.display, 'xdotool', ['key', '--window', window, key]);
        }
        await waitForScreen(page, screen);
        await sleep(500);
        const canvas = await canvasRgb(page);
        assert.ok(canvas.height >= 1440, `a canvas of ${canvas.width}x${canvas.height} is too small for the test`);
        onDisplay(xvfb.display, 'xdotool', ['windowmove', window, '0', '0', 'windowsize', window,
          String(canvas.width), String(canvas.height)]);
        let same = false;
        let shown = null;
        for (const end = Date.now() + 30000; !same && Date.now() < end;) {
          shown = xwdRgb(onDisplay(xvfb.display, 'xwd', ['-silent', '-id', window]));
          const now = await canvasRgb(page);
          same = shown !== null && shown.width === now.width && shown.height === now.height && shown.rgb.equals(now.rgb);
          if (!same) await sleep(100);
        }
        assert.ok(same, `the window (${shown && shown.width}x${shown && shown.height}) and the ` +
          `${canvas.width}x${canvas.height} canvas differ on ${screen.source}`);
        if (shot) await page.screenshot({ path: join(screenshots, shot) });
      }
    } finally {
      if (program) program.kill('SIGTERM');
      xvfb.stop();
      await browser.close();
    }
  });
