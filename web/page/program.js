// The program's module script (prostate-consult.js: emscripten's code and
// the module's bytes), which head.js asks for after the page's script, so
// that the page works while it comes: programLoaded is done once it has run.

const script = document.querySelector('script[src="prostate-consult.js"]');

export const programLoaded = typeof createConsultModule === 'function' ? Promise.resolve()
  : new Promise((resolve) => {
    if (!script) throw new Error('the page has no prostate-consult.js');
    script.addEventListener('load', () => resolve(undefined), { once: true });
  });
