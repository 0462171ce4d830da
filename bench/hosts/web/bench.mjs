// The web page's benchmarks, in Debian's headless Chromium on 127.0.0.1:
//   - the bytes a first visit transfers, as sent and gzipped (goal: under 150 KB gzipped in all)
//   - the gzipped bytes of the single file tyx-apply.html (goal: under 150 KB)
//   - the time from navigation to the first drawn menu (goal: under 300 ms), side by side with a
//     blank page that draws one canvas frame, in the same browser and run, as a ratio (goal: 1.5),
//     and where the time goes (the page, the menu's first picture, the module's download, its
//     compiling and instantiating, the program's start, the program's own first picture)
//   - the same in a fresh tab per load with the page and the blank page on one origin (as visitors come back)
//   - on a phone (390x844 at 3) over Slow 3G (400 ms, 50 KB/s, Chromium's network emulation, the
//     server gzipping as real ones do): the first picture (goal: within 2 s) and the loading line
//     (goal: visible within 1 s)
//   - the first drawn menu and the blank page's frame in Firefox ESR and WebKitGTK too
//   - the CPU the page's renderer process uses while the page waits at the menu for 10 s (goal: below 1 %)
//   - the drift of the 12-second type-out of the questionnaire's first line (goal: within 5 ms)
// Run by scripts/web --bench; TYX_WEB_SITE is the built page's folder. Names
// on the command line run only those parts: bytes, menu, one-origin, slow-3g,
// engines, idle, drift.
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { openFirefox, openWebKit } from '../../../tests/hosts/web/engines.mjs';
import { engineMissing, openBrowser, serveFolder, sleep } from '../../../tests/hosts/web/support.mjs';

const site = process.env.TYX_WEB_SITE;
const kIntro = 'So.. You want to join TyX? Okay just answer the following questions.';
const kTypeOutMs = 2600 + (72 + 3) * 160;  // the pause before it and its 75 steps
const kTicksPerSecond = 100;  // the kernel's clock ticks in /proc/PID/stat (USER_HZ)

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function waitForMenu(page) {
  await page.waitForFunction(() => {
    try {
      return /Choose:/.test(window.tyxApply.screenText());
    } catch (error) {
      return false;
    }
  }, null, { polling: 20, timeout: 20000 });
}

async function transferredBytes(server) {
  const browser = await openBrowser();
  try {
    server.sent.length = 0;
    await browser.page.goto(server.url);
    await waitForMenu(browser.page);
    await sleep(300);  // the favicon comes after the page
    // Each file once: the service worker then asks for the page's files again
    // to keep them, which this server (no-store) answers in full; a real
    // server's validators answer 304.
    const seen = new Set();
    const first = server.sent.filter(({ path }) => {
      const name = path === '/' ? '/index.html' : path;
      if (seen.has(name)) return false;
      seen.add(name);
      return true;
    });
    return first.map(({ path, bytes }) => {
      const file = join(site, path === '/' ? 'index.html' : path);
      return { path, bytes, gzipped: gzipSync(readFileSync(file), { level: 9 }).length };
    });
  } finally {
    await browser.close();
  }
}

// The first drawn menu and the blank page's frame in another engine, each
// loaded `runs` times alternately in one browser.
async function engineFirstMenuMs(open, server, blankServer, runs) {
  const browser = await open();
  const times = [];
  const blanks = [];
  const mark = async (name) => {
    for (let i = 0; i < 600; ++i) {
      const at = await browser.evaluate((n) => {
        const entry = performance.getEntriesByName(n)[0];
        return entry ? entry.startTime : 0;
      }, name);
      if (at) return at;
      await sleep(50);
    }
    throw new Error(`no ${name}`);
  };
  try {
    for (let i = 0; i < runs; ++i) {
      await browser.goto(blankServer.url + 'blank.html');
      blanks.push(await mark('blank-first-frame'));
      await browser.goto(server.url);
      times.push(await mark('tyx-first-frame'));
    }
  } finally {
    await browser.close();
  }
  return { times, blanks };
}

// A blank page that draws one frame on a canvas of the same size, the
// yardstick of the first menu.
const kBlankPage = `<!doctype html><html><head><meta charset="utf-8"><title>blank</title>
<style>html,body{height:100%;margin:0;background:#000}canvas{display:block;width:100vw;height:75vw}</style></head>
<body><canvas id="c"></canvas><script>
const c = document.getElementById('c');
const r = c.getBoundingClientRect();
c.width = Math.round(r.width * devicePixelRatio); c.height = Math.round(r.height * devicePixelRatio);
const x = c.getContext('2d', {alpha: false});
x.putImageData(new ImageData(new Uint8ClampedArray(c.width * c.height * 4).fill(255), c.width, c.height), 0, 0);
performance.mark('blank-first-frame');
</script></body></html>`;

// Each load of the page and of the blank page, alternately, in one browser,
// each in a fresh tab.
async function firstMenuMs(server, blankServer, runs) {
  const browser = await openBrowser();
  const times = [];
  const blanks = [];
  const parts = [];
  try {
    for (let i = 0; i < runs; ++i) {
      const blank = await browser.context.newPage();
      await blank.goto(blankServer.url + 'blank.html');
      await blank.waitForFunction(() => performance.getEntriesByName('blank-first-frame').length > 0);
      blanks.push(await blank.evaluate(() => performance.getEntriesByName('blank-first-frame')[0].startTime));
      await blank.close();
      const page = await browser.context.newPage();
      await page.goto(server.url);
      await waitForMenu(page);
      await page.waitForFunction(() => performance.getEntriesByName('tyx-program-frame').length > 0);
      const marks = await page.evaluate(() => {
        const at = (name) => (performance.getEntriesByName(name)[0] || {}).startTime;
        const navigation = performance.getEntriesByType('navigation')[0];
        const module = performance.getEntriesByType('resource').find((entry) => entry.name.endsWith('.wasm')) || {};
        const loader = performance.getEntriesByType('resource').find((entry) => entry.name.endsWith('tyx-apply.js')) || {};
        return {
          page: navigation.responseEnd, loader: loader.responseEnd, moduleStart: module.startTime,
          moduleEnd: module.responseEnd, ready: at('tyx-module-ready'), start: at('tyx-start'), frame: at('tyx-first-frame'),
          program: at('tyx-program-frame'),
        };
      });
      times.push(marks.frame);
      parts.push(marks);
      await page.close();
    }
  } finally {
    await browser.close();
  }
  return { times, blanks, parts };
}

// A phone on Slow 3G: each load in a fresh browser (nothing cached), the
// server gzipping. The loading line shows 0.4 s after the navigation began
// at the earliest (index.html), so it is visible from its first width on
// or from then.
async function slowPhone(server, runs) {
  const loads = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await openBrowser({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
      args: ['--force-device-scale-factor=3'],
    });
    try {
      const session = await browser.context.newCDPSession(browser.page);
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions', {
        offline: false, latency: 400, downloadThroughput: 50 * 1024, uploadThroughput: 50 * 1024,
      });
      await browser.page.goto(server.url, { waitUntil: 'commit' });
      await browser.page.waitForFunction(() => performance.getEntriesByName('tyx-program-frame').length > 0, null,
        { polling: 50, timeout: 30000 });
      loads.push(await browser.page.evaluate(() => {
        const at = (name) => (performance.getEntriesByName(name)[0] || {}).startTime;
        return { first: at('tyx-first-frame'), progress: Math.max(400, at('tyx-progress')), program: at('tyx-program-frame'),
          zoomed: document.body.classList.contains('zoomed') };
      }));
    } finally {
      await browser.close();
    }
  }
  return loads;
}

// The CPU time (ms) of every renderer process that carries this profile.
function rendererCpuMs(profile) {
  let total = 0;
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const command = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      if (!command.includes('--type=renderer') || !command.includes(profile)) continue;
      const fields = readFileSync(`/proc/${name}/stat`, 'utf8').split(') ')[1].split(' ');
      total += (Number(fields[11]) + Number(fields[12])) * 1000 / kTicksPerSecond;  // utime + stime
    } catch (error) {
      // the process has gone
    }
  }
  return total;
}

async function idleCpu(server, seconds) {
  const browser = await openBrowser();
  try {
    await browser.page.goto(server.url);
    await waitForMenu(browser.page);
    // Chromium finishes compiling the module in the background first.
    await sleep(5000);
    const session = await browser.context.newCDPSession(browser.page);
    await session.send('Performance.enable');
    const task = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const cpuBefore = rendererCpuMs(browser.profile);
    const taskBefore = await task();
    await sleep(seconds * 1000);
    const cpuAfter = rendererCpuMs(browser.profile);
    const taskAfter = await task();
    return {
      rendererPercent: (cpuAfter - cpuBefore) / (seconds * 10),
      mainThreadMs: (taskAfter - taskBefore) * 1000,
    };
  } finally {
    await browser.close();
  }
}

async function typeOutDrift(server, runs) {
  const drifts = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await openBrowser();
    try {
      await browser.page.goto(server.url);
      await waitForMenu(browser.page);
      await browser.page.evaluate(() => {
        window.bench = {};
        document.addEventListener('keydown', () => { window.bench.key = performance.now(); }, { capture: true, once: true });
      });
      await browser.page.keyboard.press('a');
      // The live region notes when each text was said: the moment the type-out ended.
      const said = await browser.page.waitForFunction((intro) => {
        const line = [...document.querySelectorAll('#live p')].find((p) => p.textContent === intro);
        return line && Number(line.getAttribute('data-ms'));
      }, kIntro, { timeout: 30000 });
      const key = await browser.page.evaluate(() => window.bench.key);
      drifts.push((await said.jsonValue()) - key - kTypeOutMs);
    } finally {
      await browser.close();
    }
  }
  return drifts;
}

const kParts = ['bytes', 'menu', 'one-origin', 'slow-3g', 'engines', 'idle', 'drift'];
const chosen = process.argv.slice(2);
const unknown = chosen.filter((name) => !kParts.includes(name));
if (unknown.length > 0) {
  console.error(`bench: no part named ${unknown.map((name) => JSON.stringify(name)).join(', ')} (parts: ${kParts.join(', ')})`);
  process.exit(64);
}
const wanted = (name) => chosen.length === 0 || chosen.includes(name);

const server = await serveFolder(site);
const blankFolder = mkdtempSync(join(tmpdir(), 'tyx-web-blank-'));
writeFileSync(join(blankFolder, 'blank.html'), kBlankPage);
const blankServer = await serveFolder(blankFolder);
// The page and the blank page on one origin.
const oneFolder = mkdtempSync(join(tmpdir(), 'tyx-web-one-'));
for (const name of readdirSync(site)) copyFileSync(join(site, name), join(oneFolder, name));
writeFileSync(join(oneFolder, 'blank.html'), kBlankPage);
const oneServer = await serveFolder(oneFolder);
const gzipServer = await serveFolder(site, { gzip: true });
try {
  if (wanted('bytes')) {
  const files = await transferredBytes(server);
  const sum = (key) => files.reduce((total, file) => total + file[key], 0);
  console.log('first visit:');
  for (const file of files) console.log(`  ${file.path.padEnd(18)} ${String(file.bytes).padStart(8)} B  ${String(file.gzipped).padStart(7)} B gzipped`);
  console.log(`  ${'in all'.padEnd(18)} ${String(sum('bytes')).padStart(8)} B  ${String(sum('gzipped')).padStart(7)} B gzipped (goal: under 153600)`);
  const single = readFileSync(join(site, 'tyx-apply.html'));
  console.log(`single file tyx-apply.html: ${single.length} B, ${gzipSync(single, { level: 9 }).length} B gzipped (goal: under 153600)`);
  }

  if (wanted('menu')) {
  const { times, blanks, parts } = await firstMenuMs(server, blankServer, 15);
  console.log(`first drawn menu: median ${median(times).toFixed(1)} ms, slowest ${Math.max(...times).toFixed(1)} ms of ${times.length} loads (goal: under 300 ms)`);
  console.log(`blank page's one canvas frame: median ${median(blanks).toFixed(1)} ms; ratio ${(median(times) / median(blanks)).toFixed(2)} (goal: within 1.5)`);
  const part = (from, to) => median(parts.map((p) => p[to] - p[from])).toFixed(1);
  const at = (key) => median(parts.map((p) => p[key])).toFixed(1);
  console.log(`  where the time goes (medians, ms): page received ${at('page')}, the menu's first picture drawn ` +
    `+${part('page', 'frame')}; then module requested at ${at('moduleStart')}, received +${part('moduleStart', 'moduleEnd')}, ` +
    `loader received at ${at('loader')}, compiled and instantiated +${part('moduleEnd', 'ready')}, ` +
    `program started +${part('ready', 'start')}, the program's own first picture (the same pixels) ` +
    `+${part('start', 'program')}, at ${at('program')}`);
  }

  if (wanted('one-origin')) {
  const one = await firstMenuMs(oneServer, oneServer, 15);
  console.log(`fresh tab per load, one origin: first drawn menu median ${median(one.times).toFixed(1)} ms, blank page ` +
    `${median(one.blanks).toFixed(1)} ms; ratio ${(median(one.times) / median(one.blanks)).toFixed(2)} (goal: within 1.5)`);
  }

  if (wanted('slow-3g')) {
  const slow = await slowPhone(gzipServer, 5);
  const slowMedian = (key) => median(slow.map((load) => load[key])).toFixed(0);
  const slowMax = (key) => Math.max(...slow.map((load) => load[key])).toFixed(0);
  console.log(`phone 390x844 @3 on Slow 3G (400 ms, 50 KB/s), ${slow.length} loads: first picture median ${slowMedian('first')} ms, ` +
    `slowest ${slowMax('first')} ms (goal: within 2000); loading line visible median ${slowMedian('progress')} ms, ` +
    `slowest ${slowMax('progress')} ms (goal: within 1000); the program's first picture median ${slowMedian('program')} ms; ` +
    `zoomed: ${slow.every((load) => load.zoomed)}`);
  }

  for (const [name, open] of wanted('engines') ? [['firefox', openFirefox], ['webkit', openWebKit]] : []) {
    const missing = engineMissing(name);
    if (missing) {
      console.log(`${name}: not measured (${missing})`);
      continue;
    }
    const engine = await engineFirstMenuMs(open, server, blankServer, 5);
    console.log(`${name}: first drawn menu median ${median(engine.times).toFixed(1)} ms (slowest ${Math.max(...engine.times).toFixed(1)}), ` +
      `blank page ${median(engine.blanks).toFixed(1)} ms, ratio ${(median(engine.times) / median(engine.blanks)).toFixed(2)}`);
  }

  if (wanted('idle')) {
    const idle = await idleCpu(server, 10);
    console.log(`waiting at the menu for 10 s: renderer process ${idle.rendererPercent.toFixed(2)} % of a core, ` +
      `main thread busy ${idle.mainThreadMs.toFixed(1)} ms (goal: below 1 %)`);
  }

  if (wanted('drift')) {
    const drifts = await typeOutDrift(server, 3);
    console.log(`12-second type-out: drift ${drifts.map((d) => d.toFixed(1) + ' ms').join(', ')} (goal: within 5 ms)`);
  }
  console.log(`load average while measuring: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
} finally {
  await server.close();
  await blankServer.close();
  await oneServer.close();
  await gzipServer.close();
  rmSync(blankFolder, { recursive: true, force: true });
  rmSync(oneFolder, { recursive: true, force: true });
}
