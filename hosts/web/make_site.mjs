// Finishes the built page: from index.html, the module, the menu's first
// picture (a module of its own, inlined into both pages) and the icons it
// writes the folder build's index.html, its service worker (its cache named
// by the version and a digest of the files) and manifest, and the single
// self-contained tyx-apply.html (the loader, the module and the icons inside
// it), which works from file:// with no network.
//   node make_site.mjs SOURCE_DIR SITE_DIR VERSION FIRST_PICTURE_WASM
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [sourceDir, siteDir, version, firstPicture] = process.argv.slice(2);
if (!sourceDir || !siteDir || !version || !firstPicture) {
  console.error('usage: node make_site.mjs SOURCE_DIR SITE_DIR VERSION FIRST_PICTURE_WASM');
  process.exit(64);
}

const read = (name) => readFileSync(join(sourceDir, name), 'utf8');
const built = (name) => readFileSync(join(siteDir, name));
const write = (name, text) => writeFileSync(join(siteDir, name), text);

// The parts only the folder build has stand between <!--folder--> and
// <!--/folder-->.
const folderPart = /<!--folder-->\n?([\s\S]*?)<!--\/folder-->\n?/g;

// A module's base64 in pieces, each a script that keeps it and moves the
// loading line (index.html's TyxChunks), so the line moves while the page
// itself arrives.
const kChunk = 16384;
function chunks(name, bytes) {
  const base64 = bytes.toString('base64');
  let scripts = '';
  for (let at = 0; at < base64.length; at += kChunk) {
    scripts += `<script>TyxChunks.add('${name}','${base64.slice(at, at + kChunk)}',@SHARE@)</script>\n`;
  }
  return scripts;
}

// Each @SHARE@ becomes the share of `total` bytes that has arrived where it
// stands; @PAGE_SHARE@ the page's own share.
function withShares(text, total) {
  let out = '';
  let last = 0;
  for (const match of text.matchAll(/@SHARE@/g)) {
    out += text.slice(last, match.index) + (Buffer.byteLength(text.slice(0, match.index)) / total).toFixed(4);
    last = match.index + match[0].length;
  }
  out += text.slice(last);
  return out.replace('@PAGE_SHARE@', (Buffer.byteLength(text) / total).toFixed(4));
}

const page = read('index.html').replace('<!--chunks:first-picture-->\n', () => chunks('first-picture', readFileSync(firstPicture)));
const manifest = read('manifest.webmanifest');

const folderPage = page.replace(folderPart, '$1');
write('index.html', withShares(folderPage, Buffer.byteLength(folderPage) + built('tyx-apply.wasm').length));
write('manifest.webmanifest', manifest);

// The page is kept once, as ./ (index.html is the same file; the service
// worker answers for it from there).
const cached = ['./', 'tyx-apply.js', 'tyx-apply.wasm', 'icon-32.png', 'icon-180.png', 'icon-192.png',
  'icon-512.png', 'manifest.webmanifest'];
const digest = createHash('sha256');
for (const name of ['index.html', ...cached.slice(1)]) digest.update(built(name));
const cacheVersion = `${version}-${digest.digest('hex').slice(0, 12)}`;
write('service-worker.js', read('service-worker.js')
  .replace('@VERSION@', cacheVersion)
  .replace('@FILES@', JSON.stringify(cached)));

// The single file. Nothing inside may end the script element early.
const dataUrl = (name) => `data:image/png;base64,${built(name).toString('base64')}`;
const loader = built('tyx-apply.js').toString('utf8');
if (/<\/script/i.test(loader)) throw new Error('tyx-apply.js contains </script');
const inline = chunks('module', built('tyx-apply.wasm')) +
  `<script>var Module = {instantiateWasm: TyxLoad.fromBase64(TyxChunks.take('module'))};</script>\n` +
  `<script>\n${loader}\n</script>\n`;
let single = page.replace(folderPart, '')
  .replace('href="icon-32.png"', `href="${dataUrl('icon-32.png')}"`)
  .replace('href="icon-180.png"', `href="${dataUrl('icon-180.png')}"`);
if (!single.includes('</body>')) throw new Error('index.html has no </body>');
single = single.replace('</body>', () => `${inline}</body>`);
single = withShares(single, Buffer.byteLength(single));
write('tyx-apply.html', single);
console.log(`make_site: ${siteDir}: index.html, service-worker.js (cache ${cacheVersion}), tyx-apply.html (${single.length} bytes)`);
