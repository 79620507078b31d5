// Writes a WebAssembly module as a classic script that holds it in base64,
// so the page can hand the module its bytes without fetching anything (a
// page opened from a folder may not fetch at all). The script starts
// compiling the module as soon as it runs, in the background, while the rest
// of the page loads: PC_WASM_MODULE is the promise of the compiled module.
// Usage: node embed_wasm.mjs MODULE.wasm OUT.js
import { readFileSync, writeFileSync, existsSync } from 'node:fs';

const [wasm, out] = process.argv.slice(2);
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
  `  return WebAssembly.compile(bytes);\n` +
  `})("${readFileSync(wasm).toString('base64')}");\n`;
if (!existsSync(out) || readFileSync(out, 'utf8') !== text) writeFileSync(out, text);
