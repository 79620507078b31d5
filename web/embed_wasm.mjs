// Writes the program's module as one classic script: its WebAssembly bytes,
// then emscripten's code that runs them, so the page can hand the module its
// bytes without fetching anything (a page opened from a folder may not fetch
// at all), and a fresh load asks for one file, not two. The bytes go in
// deflated, then in base64: base64 of the raw module gzips to a fifth more
// than the module gzipped, while base64 of deflated bytes gzips to about
// the deflated size. The script starts inflating and compiling the module as
// soon as it runs, in the background: PC_WASM_MODULE is the promise of the
// compiled module. All of it goes out minified (esbuild: emscripten's own
// minifier keeps the names), as the page's scripts do.
// Usage: node embed_wasm.mjs MODULE.wasm MODULE.js OUT.js
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { deflateRawSync } from 'node:zlib';
import { transformSync } from 'esbuild';

const [wasm, glue, out] = process.argv.slice(2);
const packed = deflateRawSync(readFileSync(wasm), { level: 9 }).toString('base64');
const text = `// The program's WebAssembly module (generated; see web/embed_wasm.mjs).\n` +
  `var PC_WASM_MODULE = (function (base64) {\n` +
  `  var bytes;\n` +
  `  if (Uint8Array.fromBase64) {\n` +
  `    bytes = Uint8Array.fromBase64(base64);\n` +
  `  } else {\n` +
  `    var text = atob(base64);\n` +
  `    bytes = new Uint8Array(text.length);\n` +
  `    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);\n` +
  `  }\n` +
  `  var inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));\n` +
  `  return new Response(inflated).arrayBuffer().then(function (module) { return WebAssembly.compile(module); });\n` +
  `})("${packed}");\n` +
  readFileSync(glue, 'utf8');
const script = transformSync(text, { minify: true, legalComments: 'none' }).code;
if (!existsSync(out) || readFileSync(out, 'utf8') !== script) writeFileSync(out, script);
