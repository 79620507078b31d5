// The parts of the site that make it installable and let it run offline,
// made once the rest of the site is in place, from what the site then holds:
//   icon-192.png, icon-512.png  icon.svg drawn by rsvg-convert, for the
//                               manifest, icon-32.png, the page's own
//                               icon (a browser tab's is 16 or 32 pixels),
//                               and icon-180.png, the one an iPhone or iPad
//                               puts on its Home Screen (apple-touch-icon);
//   manifest.webmanifest        named after the page's title;
//   sw.js                       the worker (sw.js here), after a list of every
//                               other file of the site with its SHA-256 and a
//                               cache name derived from them.
// Usage: node make.mjs SITE_DIR RSVG_CONVERT
// Each file is written only when its contents change.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { transformSync } from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));

const ICONS = [192, 512];
const FAVICON = 32;
const TOUCH = 180;
// The page's background (page.css), for the splash screen and the title bar.
const COLOUR = '#000000';

const sha256 = (data) => createHash('sha256').update(data).digest('hex');

function put(file, data) {
  if (existsSync(file) && readFileSync(file).equals(Buffer.from(data))) return;
  writeFileSync(file, data);
}

export function writeIcons(siteDir, rsvg) {
  for (const size of [...ICONS, FAVICON, TOUCH]) {
    const png = execFileSync(rsvg, ['-w', String(size), '-h', String(size), path.join(here, 'icon.svg')]);
    put(path.join(siteDir, `icon-${size}.png`), png);
  }
}

export function writeManifest(siteDir) {
  const html = readFileSync(path.join(siteDir, 'index.html'), 'utf8');
  const title = /<title>([^<]*)<\/title>/.exec(html);
  if (!title) throw new Error('index.html has no title');
  const manifest = {
    name: title[1],
    short_name: '前立腺の相談',
    lang: 'ja',
    start_url: 'index.html',
    scope: './',
    display: 'standalone',
    background_color: COLOUR,
    theme_color: COLOUR,
    icons: ICONS.map((size) => ({ src: `icon-${size}.png`, sizes: `${size}x${size}`, type: 'image/png' })),
  };
  put(path.join(siteDir, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');
}

// Every file of the site but the worker, with its SHA-256; the cache's name
// changes with any of them and with the worker's own code, so that a build
// whose worker alone is new installs into a cache of its own too. code: the
// worker's code, sw.js here unless given; it goes out minified, the cache
// named after it as written.
export function writeWorker(siteDir, code = readFileSync(path.join(here, 'sw.js'), 'utf8')) {
  const files = {};
  for (const name of readdirSync(siteDir).sort()) {
    if (name === 'sw.js' || !statSync(path.join(siteDir, name)).isFile()) continue;
    files[name] = sha256(readFileSync(path.join(siteDir, name)));
  }
  const cache = sha256(Object.entries(files).map(([n, s]) => `${s}  ${n}\n`).join('') + code).slice(0, 16);
  const build = JSON.stringify({ cache, files }, null, 2);
  const small = transformSync(code, { minify: true, legalComments: 'none' }).code;
  put(path.join(siteDir, 'sw.js'), `// Made by make.mjs from the site's files.\nconst BUILD = ${build};\n\n${small}`);
  return { cache, files };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [siteDir, rsvg] = process.argv.slice(2);
  if (!siteDir || !rsvg) {
    console.error('usage: make.mjs SITE_DIR RSVG_CONVERT');
    process.exit(2);
  }
  writeIcons(siteDir, rsvg);
  writeManifest(siteDir);
  writeWorker(siteDir);
}
