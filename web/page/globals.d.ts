// What the page's modules meet outside themselves: the program's module
// (prostate-consult.js: emscripten's code and the module's bytes), the
// hooks the page gives tests and automation, and an older browser's name
// for AudioContext.
declare function createConsultModule(options: object): Promise<unknown>;
declare const PC_WASM_MODULE: Promise<WebAssembly.Module>;

interface Window {
  pcScreen: () => import('./types.js').Snapshot;
  pcBells: () => { rung: number; flashes: number; tones: number };
  webkitAudioContext?: typeof AudioContext;
  // Keys typed before the page's script came (head.js), once.
  pcTypedEarly?: () => KeyboardEvent[];
}
