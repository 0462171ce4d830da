// Runs the page's browser tests with node's test runner, or says why it
// cannot (SKIPPED: ..., which CTest reports as a skipped test).
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

import { missingTools } from './support.mjs';

const site = process.env.TYX_WEB_SITE;
const native = process.env.TYX_NATIVE_BUILD;
const needs = [
  [site && join(site, 'tyx-apply.wasm'), 'the built page (TYX_WEB_SITE)'],
  [native && join(native, 'cli', 'tyx-apply'), 'the native tyx-apply (TYX_NATIVE_BUILD)'],
  [native && join(native, 'tests', 'hosts', 'web', 'tyx_web_expected_picture'), 'tyx_web_expected_picture (TYX_NATIVE_BUILD)'],
];
const missing = missingTools() || needs.filter(([path]) => !path || !existsSync(path)).map(([, what]) => `no ${what}`)[0];
if (missing) {
  console.log(`SKIPPED: ${missing}; scripts/web --test builds and installs everything needed`);
  process.exit(0);
}
const here = new URL('.', import.meta.url).pathname;
const result = spawnSync(process.execPath, ['--test', '--test-concurrency=1', join(here, 'page.test.mjs'), join(here, 'engines.test.mjs'),
  join(here, 'look.test.mjs'), join(here, 'accessibility.test.mjs')], {
  stdio: 'inherit',
});
process.exit(result.status === null ? 1 : result.status);
