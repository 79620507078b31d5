// Writes the program's first screen into the site's index.html, so that the
// page shows it from its own HTML before its scripts and the module have
// come. The module itself runs here, in Node, until it first waits for a
// key; its updates go to the page's own screen store (page/screen.js), and
// the page's own views (page/grid.js, page/reading.js) draw it, into a
// small stand-in for the DOM that writes their elements out as HTML. The
// running page then draws the same screen over it: it can never drift from
// what the program draws.
// Usage: node first_screen.mjs SITE_DIR
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const [siteDir] = process.argv.slice(2);
const page = path.join(siteDir, 'index.html');

// -- Just enough of the DOM for the views to draw into.
const escapeText = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const escapeAttribute = (s) => escapeText(s).replace(/"/g, '&quot;');
class Style {
  constructor() { this.props = new Map(); }
  setProperty(name, value) { this.props.set(name, String(value)); }
  set color(v) { this.setProperty('color', v); }
  set backgroundColor(v) { this.setProperty('background-color', v); }
  toString() { return [...this.props].map(([k, v]) => `${k}: ${v}`).join('; '); }
}
class Element {
  constructor(tag) {
    this.tag = tag;
    this.attributes = new Map();
    this.children = [];
    this.classes = new Set();
    this.style = new Style();
    this.text = null;
  }
  set className(v) { this.classes = new Set(v.split(' ').filter(Boolean)); }
  get classList() {
    const c = this.classes;
    return { add: (n) => c.add(n), toggle: (n, on) => (on ? c.add(n) : c.delete(n)) };
  }
  set textContent(v) { this.text = v; this.children = []; }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  // Outside any page: always shown.
  closest() { return null; }
  append(...nodes) { this.children.push(...nodes); }
  replaceChildren(...nodes) { this.children = nodes; this.text = null; }
  get innerHTML() { return this.text !== null ? escapeText(this.text) : this.children.map((c) => c.outerHTML).join(''); }
  get outerHTML() {
    const attributes = [...this.attributes];
    if (this.classes.size) attributes.unshift(['class', [...this.classes].join(' ')]);
    if (this.style.props.size) attributes.push(['style', String(this.style)]);
    const open = [this.tag, ...attributes.map(([k, v]) => `${k}="${escapeAttribute(v)}"`)].join(' ');
    return `<${open}>${this.innerHTML}</${this.tag}>`;
  }
}
globalThis.document = { createElement: (tag) => new Element(tag) };

const { screen, screenKey } = await import('./page/screen.js');
const { grid } = await import('./page/grid.js');
const { readingParts } = await import('./page/reading.js');

const gridBox = new Element('div');
grid(gridBox, screen);

// -- The module, as the page runs it (page/run.js), until its first read.
const context = vm.createContext({
  console, WebAssembly, Blob, Response, DecompressionStream, atob, Uint8Array, TextDecoder, setTimeout, clearTimeout,
});
vm.runInContext(readFileSync(path.join(siteDir, 'prostate-consult.js'), 'utf8'), context);
const waiting = new Promise((resolve) => {
  context.createConsultModule({
    instantiateWasm: (imports, receive) => {
      context.PC_WASM_MODULE.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance));
      return {};
    },
    pcUpdate: (text) => screen.apply(text),
    pcOffer: () => {},
    pcTakeKey: () => -1,
    // The first screen is drawn whole: it waits here for good.
    pcWaitKey: () => { resolve(); return new Promise(() => {}); },
    pcPauseOn: () => false,
    pcResult: () => {}, pcAnswering: () => {}, pcResultLeft: () => {}, pcEnded: () => {},
  });
});
const timer = setTimeout(() => { console.error('the module never waited for a key'); process.exit(1); }, 10000);
await waiting;
clearTimeout(timer);

const readingBox = new Element('div');
readingBox.replaceChildren(...readingParts(screen.get()));

// Into the built copy of the page: #screen and #reading, empty in the
// source, each with the key of the screen it holds (the views keep it as it
// is where the program draws that screen).
let html = readFileSync(page, 'utf8');
const key = screenKey(screen.get());
for (const [open, box] of [[/<div id="screen"[^>]*>/, gridBox], [/<div id="reading"[^>]*>/, readingBox]]) {
  const at = open.exec(html);
  if (!at) throw new Error(`index.html has no ${open.source}`);
  const end = at.index + at[0].length;
  const close = html.indexOf('</div>', end);
  if (close !== end) throw new Error(`${at[0]} is not empty in index.html`);
  html = html.slice(0, at.index) + at[0].replace(/>$/, ` data-key="${key}">`) + box.innerHTML + html.slice(close);
}
writeFileSync(page, html);
