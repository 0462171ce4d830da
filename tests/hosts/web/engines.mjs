// Firefox ESR (puppeteer-core over WebDriver BiDi) and WebKitGTK
// (selenium-webdriver and WebKitWebDriver's MiniBrowser, in a window under
// Xvfb), each behind the same small interface: goto, evaluate, type, press,
// click, close. Shared by the engines' tests and the benchmarks. press knows
// the keys the tests need: Enter, Space, Control+c, Shift+Tab.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { kFirefox, kMiniBrowser, kWebKitDriver, sleep } from './support.mjs';

async function freePort() {
  const probe = createServer();
  await new Promise((ready) => probe.listen(0, '127.0.0.1', ready));
  const { port } = probe.address();
  await new Promise((done) => probe.close(done));
  return port;
}

// Firefox through puppeteer-core: evaluate, type, press, close.
export async function openFirefox() {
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
      } else if (key === 'Shift+Tab') {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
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
export async function openWebKit() {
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
      } else if (key === 'Shift+Tab') {
        await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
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
