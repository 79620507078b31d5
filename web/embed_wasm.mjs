// Writes a WebAssembly module as a classic script that defines it in base64,
// so the page can hand the module its bytes without fetching anything (a
// page opened from a folder may not fetch at all).
// Usage: node embed_wasm.mjs MODULE.wasm OUT.js
import { readFileSync, writeFileSync, existsSync } from 'node:fs';

const [wasm, out] = process.argv.slice(2);
const text = `// The program's WebAssembly module (generated; see web/embed_wasm.mjs).\n` +
  `var PC_WASM_BASE64 = "${readFileSync(wasm).toString('base64')}";\n`;
if (!existsSync(out) || readFileSync(out, 'utf8') !== text) writeFileSync(out, text);
