// Finishes the built page: from index.html, the module, the menu's first
// picture (a module of its own, inlined into both pages) and the icons it
// writes the folder build's index.html, its service worker (its cache named
// by the version and a digest of the files) and manifest, and the single
// self-contained tyx-apply.html (the loader, the module and the icons inside
// it), which works from file:// with no network.
// The maskable icon (a home screen may cut it to a circle) is the logo's
// icon drawn smaller, in the middle of a black square.
//   node make_site.mjs SOURCE_DIR SITE_DIR VERSION FIRST_PICTURE_WASM MASKABLE_SOURCE_PNG
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync, inflateSync } from 'node:zlib';

const [sourceDir, siteDir, version, firstPicture, maskableSource] = process.argv.slice(2);
if (!sourceDir || !siteDir || !version || !firstPicture || !maskableSource) {
  console.error('usage: node make_site.mjs SOURCE_DIR SITE_DIR VERSION FIRST_PICTURE_WASM MASKABLE_SOURCE_PNG');
  process.exit(64);
}

// A palette PNG of 8 bits a pixel (the icon generator's) in the middle of
// a square of `size` in palette colour 0 (black): the icon's safe zone, the
// middle circle of 80 %, holds the whole logo.
const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, 'latin1');
  body.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}
function paddedIcon(png, size) {
  const chunks = {};
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    chunks[type] = Buffer.concat([chunks[type] || Buffer.alloc(0), png.subarray(at + 8, at + 8 + length)]);
    at += 12 + length;
  }
  const width = chunks.IHDR.readUInt32BE(0);
  const height = chunks.IHDR.readUInt32BE(4);
  if (chunks.IHDR[8] !== 8 || chunks.IHDR[9] !== 3 || chunks.IHDR[12] !== 0) throw new Error('the icon is not an 8-bit palette PNG');
  // Undo the rows' filters (one byte a pixel).
  const raw = inflateSync(chunks.IDAT);
  const pixels = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const left = x > 0 ? pixels[y * width + x - 1] : 0;
      const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      const predictor = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      pixels[y * width + x] = (row[x] + predictor) & 0xFF;
    }
  }
  const out = Buffer.alloc(size * (size + 1));
  const left = (size - width) >> 1;
  const top = (size - height) >> 1;
  for (let y = 0; y < height; ++y) pixels.copy(out, (top + y) * (size + 1) + 1 + left, y * width, (y + 1) * width);
  const header = Buffer.from(chunks.IHDR);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  return Buffer.concat([png.subarray(0, 8), chunk('IHDR', header), chunk('PLTE', chunks.PLTE),
    chunk('IDAT', deflateSync(out, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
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

writeFileSync(join(siteDir, 'icon-maskable-512.png'), paddedIcon(readFileSync(maskableSource), 512));

const folderPage = page.replace(folderPart, '$1');
write('index.html', withShares(folderPage, Buffer.byteLength(folderPage) + built('tyx-apply.wasm').length));
write('manifest.webmanifest', manifest);

// The page is kept once, as ./ (index.html is the same file; the service
// worker answers for it from there).
const cached = ['./', 'tyx-apply.js', 'tyx-apply.wasm', 'icon-32.png', 'icon-180.png', 'icon-192.png',
  'icon-512.png', 'icon-maskable-512.png', 'manifest.webmanifest'];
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
