// The page's accessibility tree as screen readers on Linux (Orca) read it:
// over AT-SPI, in Firefox ESR and WebKitGTK's MiniBrowser, each in a real
// window on an Xvfb display of its own with a D-Bus session and an AT-SPI
// bus of its own. Read by tests/hosts/web/atspi_tree.py (pyatspi): the main
// landmark, the heading, the field, the screen as lines with the cursor's
// line marked, the live region and what it says, and no picture in it;
// keys are typed into the window with xdotool. What Orca then speaks is
// not checked (no speech here).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { kFirefox, kMiniBrowser, kSite as site, serveFolder, sleep } from './support.mjs';

const kPython = '/usr/bin/python3';
const kBusLauncher = '/usr/libexec/at-spi-bus-launcher';
const here = new URL('.', import.meta.url).pathname;

// Why AT-SPI cannot be read here, or null.
function atspiMissing() {
  if (!existsSync(kBusLauncher)) return `no ${kBusLauncher} (at-spi2-core)`;
  if (spawnSync(kPython, ['-c', 'import pyatspi']).status !== 0) return 'no pyatspi for /usr/bin/python3 (python3-pyatspi)';
  for (const tool of ['Xvfb', 'dbus-daemon', 'gdbus', 'xdotool']) {
    if (spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0) return `no ${tool}`;
  }
  return null;
}

let server;
before(async () => {
  server = await serveFolder(site);
});
after(async () => {
  await server.close();
});

// A display, a session bus and an AT-SPI bus, and the environment that reaches them.
async function openDesktop() {
  const displayPipe = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const display = await new Promise((resolve, reject) => {
    displayPipe.stdout.once('data', (data) => resolve(`:${String(data).trim()}`));
    displayPipe.once('exit', () => reject(new Error('Xvfb did not start')));
  });
  const bus = spawnSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'], { encoding: 'utf8' });
  const [address, pid] = bus.stdout.trim().split('\n');
  const env = { ...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address, GNOME_ACCESSIBILITY: '1' };
  const launcher = spawn(kBusLauncher, ['--launch-immediately'], { env, stdio: 'ignore' });
  // Accessibility switched on once the launcher is on the bus, however long
  // a busy machine takes to start it: a browser started before then shows
  // no tree (WebKitGTK reads the switch once).
  const deadline = Date.now() + 30000;
  for (;;) {
    const enabled = spawnSync('gdbus', ['call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus',
      '--method', 'org.freedesktop.DBus.Properties.Set', 'org.a11y.Status', 'IsEnabled', '<true>'], { env });
    if (enabled.status === 0) break;
    if (Date.now() > deadline) throw new Error(`the accessibility bus launcher took no call within 30 s: ${enabled.stderr}`);
    await sleep(100);
  }
  // And the registry up, which a browser registers with as it starts: one
  // that starts before may never be in the tree.
  const registry = spawnSync(kPython, ['-c', 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount'],
    { env, encoding: 'utf8', timeout: 30000 });
  if (registry.status !== 0) throw new Error(`the accessibility registry did not answer: ${registry.stderr || registry.error}`);
  return {
    env,
    close: () => {
      launcher.kill();
      try {
        process.kill(Number(pid));
      } catch (error) {
        // the bus has gone
      }
      displayPipe.kill();
    },
  };
}

// The tree, or null with why there is none (yet).
function readTree(env, application) {
  const result = spawnSync(kPython, [join(here, 'atspi_tree.py'), application, 'TyX Apply'], { env, encoding: 'utf8', timeout: 30000 });
  if (result.status !== 0) {
    const why = result.error ? String(result.error) : `exit ${result.status ?? result.signal}: ${(result.stderr || '').slice(-500)}`;
    return { tree: null, why };
  }
  return { tree: result.stdout.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line)), why: '' };
}

// The tree, once `ready` holds for it; a busy machine may take a browser's
// tree a long while.
async function waitForTree(env, application, ready, what, timeoutMs = 120000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const { tree, why } = readTree(env, application);
    if (tree && ready(tree)) return tree;
    if (Date.now() > deadline) {
      throw new Error(`waited ${timeoutMs} ms for ${what}; the tree:\n${JSON.stringify(tree, null, 1)}${why ? `\n(${why})` : ''}`);
    }
    await sleep(500);
  }
}

// The children of the first node with role and name, as nodes.
function childrenOf(tree, role, name) {
  const at = tree.findIndex((node) => node.role === role && node.name === name);
  if (at < 0) return null;
  const children = [];
  for (let i = at + 1; i < tree.length && tree[i].depth > tree[at].depth; ++i) {
    if (tree[i].depth === tree[at].depth + 1) children.push(tree[i]);
  }
  return children;
}
const linesOf = (tree) => (childrenOf(tree, 'landmark', 'The screen as text') || []).map((node) =>
  (node.attributes.current ? '> ' : '') + node.text);
const saidIn = (tree) => (childrenOf(tree, 'log', 'What TyX Apply says') || childrenOf(tree, 'section', 'What TyX Apply says') || [])
  .map((node) => node.text);

const kEngines = [
  {
    name: 'firefox', application: 'Firefox', binary: kFirefox,
    start: (url, env) => {
      const profile = mkdtempSync(join(tmpdir(), 'tyx-web-atspi-firefox-'));
      writeFileSync(join(profile, 'user.js'), [
        'user_pref("browser.shell.checkDefaultBrowser", false);',
        'user_pref("browser.startup.homepage_override.mstone", "ignore");',
        'user_pref("startup.homepage_welcome_url", "");',
        'user_pref("browser.aboutwelcome.enabled", false);',
        'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
        'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);',
        'user_pref("ui.prefersReducedMotion", 1);',
      ].join('\n'));
      const browser = spawn(kFirefox, ['--no-remote', '--profile', profile, url], { env, stdio: 'ignore' });
      return () => {
        browser.kill();
        rmSync(profile, { recursive: true, force: true });
      };
    },
  },
  {
    name: 'webkit', application: 'MiniBrowser', binary: kMiniBrowser,
    start: (url, env) => {
      const browser = spawn(kMiniBrowser, [url], { env, stdio: 'ignore' });
      return () => browser.kill();
    },
  },
];

for (const engine of kEngines) {
  const missing = atspiMissing() || (!existsSync(engine.binary) && `no ${engine.binary}`);
  test(`${engine.name} over AT-SPI: a main landmark, a heading, the field, the screen as lines with the cursor's line, the live region`,
    { skip: missing || false, timeout: 300000 }, async () => {
      const desktop = await openDesktop();
      const stop = engine.start(server.url, desktop.env);
      try {
        let tree = await waitForTree(desktop.env, engine.application, (nodes) => linesOf(nodes).includes('Q, Quit'), 'the menu');
        const find = (role, name) => tree.find((node) => node.role === role && node.name === name);
        const main = tree.find((node) => node.role === 'landmark' && node.attributes['xml-roles'] === 'main');
        assert.ok(main, `${engine.name}: a main landmark`);
        assert.equal(find('heading', 'TyX Apply')?.attributes.level, '1', `${engine.name}: the heading`);
        const field = find('entry', 'Keys for TyX Apply');
        assert.ok(field, `${engine.name}: the field`);
        assert.equal(field.text, '', `${engine.name}: the field is empty`);
        assert.deepEqual(linesOf(tree), ['Choose:', 'A, Apply', 'B, Info', 'Q, Quit'], `${engine.name}: the menu as words`);
        assert.equal(saidIn(tree)[0], 'Choose: A, Apply B, Info Q, Quit', `${engine.name}: the live region`);
        assert.ok(!tree.some((node) => /image|canvas/.test(node.role)), `${engine.name}: no picture in the tree`);
        assert.ok(field.states.includes('focused'), `${engine.name}: the field has the focus`);
        spawnSync('xdotool', ['key', 'a'], { env: desktop.env });
        tree = await waitForTree(desktop.env, engine.application,
          (nodes) => linesOf(nodes).includes('> Handle ? (cursor)'), 'the first question', 90000);
        const said = saidIn(tree);
        for (const text of ['A, Apply', 'typing out…', 'Handle ?']) {
          assert.ok(said.includes(text), `${engine.name}: "${text}" said in\n${said.join('\n')}`);
        }
        assert.equal(linesOf(tree)[0], 'So.. You want to join TyX? Okay just answer the following questions.');
      } finally {
        stop();
        desktop.close();
      }
    });
}
