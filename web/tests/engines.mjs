// The one seam between the browser tests and the engines patients' browsers
// run: Chromium (Debian's chromium through playwright-core), Firefox
// (Debian's firefox-esr over WebDriver BiDi through puppeteer-core) and
// WebKit (WebKitGTK's MiniBrowser through Debian's WebKitWebDriver, with
// selenium-webdriver, on an Xvfb display of its own). No client ever fetches
// a browser or a driver: each is pointed at the Debian binary, or at the
// driver's own local address.
//
// startEngine(name) gives { engine, newPage(options), errors, seen, close() }.
// A page has what every engine can do: evaluate(fn, arg),
// waitForFunction(fn, arg, { timeout, polling }), click(selector),
// keyboard.press(key) ('Enter', 'Tab', 'Shift+Tab', 'Control+KeyC', a
// character), keyboard.type(text), mouse.click(x, y), goto(url), reload(),
// setViewportSize({ width, height }), waitForTimeout(ms),
// screenshot({ path }), close(). newPage's options: viewport, reducedMotion
// ('reduce'), scale (device pixels per CSS pixel, a whole number),
// timezone (an IANA name), init (a function run before the page's own
// scripts), languages (the browser's languages, first first: Chromium
// takes the first alone, WebKitGTK none, as it takes them from the
// system's locale), alone (storage of its own), beside (a page whose
// storage it shares, as a second tab), unwatched (its errors and requests
// kept out of errors and seen). Without any of them a page shares
// the engine's one default storage with the other such pages.
// errors collects what any page reported as an error, seen every URL any
// page asked for.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const ENGINES = ['chromium', 'firefox', 'webkit'];
export const VIEWPORT = { width: 1280, height: 900 };

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
export const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
export const WEBKIT_DRIVER = process.env.WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
export const MINIBROWSER = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// "Shift+Tab" as its modifiers and its key.
function combo(key) {
  const parts = key.split('+');
  return { mods: parts.slice(0, -1), key: parts[parts.length - 1] || '+' };
}

export async function startEngine(name) {
  if (name === 'chromium') return chromiumEngine();
  if (name === 'firefox') return firefoxEngine();
  if (name === 'webkit') return webkitEngine();
  throw new Error(`no engine "${name}": one of ${ENGINES.join(', ')}`);
}

// -- Chromium: the page is playwright's own, with the seam's few additions,
// so that a test of what only Chromium's automation can do (touch, CPU
// throttling, print to PDF) still has all of playwright.
async function chromiumEngine() {
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  const errors = [];
  const seen = [];
  const watch = (context) => {
    context.on('request', (r) => seen.push(r.url()));
    context.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    context.on('weberror', (e) => errors.push(String(e.error())));
    return context;
  };
  const shared = watch(await browser.newContext({ viewport: VIEWPORT }));
  const seam = (page, context, own) => {
    page.setReducedMotion = (on) => page.emulateMedia({ reducedMotion: on ? 'reduce' : 'no-preference' });
    if (own) page.close = () => context.close();
    return page;
  };
  return {
    engine: 'chromium', errors, seen, browser, context: shared, watch,
    async newPage({ viewport, reducedMotion, scale, timezone, init, languages, alone, beside, unwatched } = {}) {
      let context = shared;
      let own = false;
      if (beside) context = beside.context();
      else if (viewport || reducedMotion || scale || timezone || init || languages || alone || unwatched) {
        context = await browser.newContext({ viewport: viewport || VIEWPORT, reducedMotion, deviceScaleFactor: scale, timezoneId: timezone, locale: languages?.[0] });
        if (!unwatched) watch(context);
        own = true;
        if (init) await context.addInitScript(init);
      }
      return seam(await context.newPage(), context, own);
    },
    close: () => browser.close(),
  };
}

// Until the element is there, shows and takes presses, as playwright's own
// click waits.
const ACTIONABLE = (selector) => {
  const e = document.querySelector(selector);
  return Boolean(e && e.checkVisibility({ visibilityProperty: true }) && !e.disabled);
};

// -- Firefox over WebDriver BiDi.
class PuppeteerPage {
  constructor(page, closeAll) {
    this.page = page;
    this.closeAll = closeAll;
    const keys = page.keyboard;
    this.keyboard = {
      async press(key) {
        const { mods, key: last } = combo(key);
        for (const m of mods) await keys.down(m);
        await keys.press(last);
        for (const m of mods.reverse()) await keys.up(m);
      },
      type: (text) => keys.type(text),
    };
    this.mouse = { click: (x, y) => page.mouse.click(x, y) };
  }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  waitForFunction(fn, arg, { timeout = 30000, polling = 50 } = {}) {
    return this.page.waitForFunction(fn, { timeout, polling }, arg);
  }
  async click(selector) {
    await this.waitForFunction(ACTIONABLE, selector, { timeout: 10000, polling: 10 });
    return this.page.click(selector);
  }
  goto(url) { return this.page.goto(url, { waitUntil: 'load' }); }
  reload() { return this.page.reload({ waitUntil: 'load' }); }
  setViewportSize({ width, height }) { return this.page.setViewport({ width, height }); }
  waitForTimeout(ms) { return sleep(ms); }
  screenshot({ path: file }) { return this.page.screenshot({ path: file }); }
  setReducedMotion() { throw new Error('Firefox\'s automation cannot change the motion preference of an open page'); }
  browserContext() { return this.page.browserContext(); }
  close() { return this.closeAll ? this.closeAll() : this.page.close(); }
}

async function firefoxEngine() {
  const puppeteer = (await import('puppeteer-core')).default;
  const errors = [];
  const seen = [];
  const launch = (prefs = {}) => puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: true, protocol: 'webDriverBiDi',
    extraPrefsFirefox: { 'network.proxy.type': 0, ...prefs },
  });
  const browser = await launch();
  // Reduced motion, the languages and the device scale are preferences of
  // the whole browser, set at its start: a browser for each.
  let still = null;
  const speaking = new Map();
  const scaled = new Map();
  const shared = await browser.createBrowserContext();
  const watch = async (page) => {
    page.on('request', (r) => seen.push(r.url()));
    // A download cut short as a test closes its page (NS_BINDING_ABORTED: the
    // page asks for its font once the program waits) is none of the page's.
    const report = (text) => { if (!/download failed .*status=2152398850\b/.test(text)) errors.push(text); };
    page.on('console', (m) => { if (m.type() === 'error') report(m.text()); });
    page.on('pageerror', (e) => report(String(e)));
    return page;
  };
  return {
    engine: 'firefox', errors, seen,
    async newPage({ viewport, reducedMotion, scale, timezone, init, languages, alone, beside, unwatched } = {}) {
      let context = shared;
      let own = false;
      if (beside) context = beside.browserContext();
      else if (languages) {
        const key = languages.join(',');
        if (!speaking.has(key)) speaking.set(key, await launch({ 'intl.accept_languages': key }));
        context = await speaking.get(key).createBrowserContext();
        own = true;
      } else if (reducedMotion) {
        still ||= await launch({ 'ui.prefersReducedMotion': 1 });
        context = await still.createBrowserContext();
        own = true;
      } else if (scale) {
        if (!scaled.has(scale)) scaled.set(scale, await launch({ 'layout.css.devPixelsPerPx': String(scale) }));
        context = await scaled.get(scale).createBrowserContext();
        own = true;
      } else if (viewport || timezone || init || alone || unwatched) {
        context = await browser.createBrowserContext();
        own = true;
      }
      const page = await context.newPage();
      // A test that leaves the page in the middle of the questions goes on:
      // the page has the browser ask first, and Firefox waits for an answer.
      page.on('dialog', (d) => { if (d.type() === 'beforeunload') d.accept(); });
      if (!unwatched) watch(page);
      await page.setViewport(viewport || VIEWPORT);
      if (timezone) await page.emulateTimezone(timezone);
      if (init) await page.evaluateOnNewDocument(init);
      return new PuppeteerPage(page, own ? () => context.close() : null);
    },
    async close() {
      if (still) await still.close();
      for (const b of speaking.values()) await b.close();
      for (const b of scaled.values()) await b.close();
      await browser.close();
    },
  };
}

// -- WebKit through WebKitWebDriver. Classic WebDriver has no events, so
// each page is watched from inside: errors and console.error from the
// moment it has loaded, and the resources it asked for, read back before it
// goes. A script before the page's own cannot be run at all.
const PROBE = () => {
  if (window.pcProbe) return;
  const probe = { errors: [] };
  window.pcProbe = probe;
  addEventListener('error', (e) => probe.errors.push(String(e.message || e.error || 'error')));
  addEventListener('unhandledrejection', (e) => probe.errors.push(String(e.reason)));
  const said = console.error.bind(console);
  console.error = (...args) => { probe.errors.push(args.map(String).join(' ')); said(...args); };
};
const HARVEST = () => ({
  errors: window.pcProbe ? window.pcProbe.errors.splice(0) : [],
  urls: [location.href, ...performance.getEntriesByType('resource').map((e) => e.name)],
});

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

class WebDriverPage {
  constructor(session, handle, own) {
    this.session = session;
    this.handle = handle;
    this.own = own;
    const { Key, Origin } = session.wd;
    const named = { Enter: Key.ENTER, Tab: Key.TAB, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Space: ' ',
      Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT, Meta: Key.META,
      ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT };
    const keyOf = (k) => named[k] || (/^Key[A-Z]$/.test(k) ? k.slice(3).toLowerCase() : /^Digit\d$/.test(k) ? k.slice(5) : k);
    this.keyboard = {
      press: (key) => this.run((d) => {
        const { mods, key: last } = combo(key);
        let a = d.actions();
        for (const m of mods) a = a.keyDown(keyOf(m));
        a = a.keyDown(keyOf(last)).keyUp(keyOf(last));
        for (const m of mods.reverse()) a = a.keyUp(keyOf(m));
        return a.perform();
      }),
      type: (text) => this.run((d) => d.actions().sendKeys(...text).perform()),
    };
    this.mouse = {
      click: (x, y) => this.run((d) => d.actions().move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT }).click().perform()),
    };
  }
  // Every command in this page's window, one at a time per browser.
  run(body) { return this.session.run(this.handle, body); }
  evaluate(fn, arg) {
    const script = `return (${fn}).apply(null, arguments)`;
    // Said with the script that failed: the driver's own stack names none.
    return this.run((d) => (arg === undefined ? d.executeScript(script) : d.executeScript(script, arg)))
      .catch((e) => { e.message += `\n  in: ${String(fn).slice(0, 200)}`; throw e; });
  }
  async waitForFunction(fn, arg, { timeout = 30000, polling = 50 } = {}) {
    const end = Date.now() + timeout;
    // Polled in the page, a few seconds at a time so that a reload between
    // two rounds is survived.
    const script = `const [arg, until, every] = arguments; const f = (${fn});
      return (async () => { for (;;) { const v = await f(arg); if (v) return [true, v];
        if (Date.now() > until) return [false]; await new Promise((r) => setTimeout(r, every)); } })();`;
    let last = null;
    while (Date.now() < end) {
      try {
        const [ok, value] = await this.run((d) => d.executeScript(script, arg ?? null, Math.min(end, Date.now() + 5000), polling));
        if (ok) return value;
      } catch (e) {
        last = e;
        await sleep(polling);
      }
    }
    throw new Error(`waitForFunction: not true within ${timeout} ms: ${fn}${last ? ` (${last.message})` : ''}`);
  }
  async click(selector) {
    await this.waitForFunction(ACTIONABLE, selector, { timeout: 10000, polling: 10 });
    return this.run((d) => d.findElement(this.session.wd.By.css(selector)).then((e) => e.click()));
  }
  async goto(url) {
    await this.harvest();
    await this.run((d) => d.get(url));
    await this.evaluate(PROBE);
  }
  async reload() {
    await this.harvest();
    await this.run((d) => d.navigate().refresh());
    await this.evaluate(PROBE);
  }
  setViewportSize(size) { return this.run((d) => this.session.fit(d, size)); }
  waitForTimeout(ms) { return sleep(ms); }
  async screenshot({ path: file }) {
    writeFileSync(file, Buffer.from(await this.run((d) => d.takeScreenshot()), 'base64'));
  }
  setReducedMotion() { throw new Error('WebKitWebDriver cannot change the motion preference of an open page'); }
  async harvest() {
    if (this.unwatched) return;
    try {
      const { errors, urls } = await this.evaluate(HARVEST);
      this.session.engine.errors.push(...errors);
      this.session.engine.seen.push(...urls.filter((u) => u !== 'about:blank'));
    } catch { /* a page that never loaded has nothing to give */ }
  }
  async close() {
    await this.harvest();
    if (this.own) return this.session.quit();
    await this.session.closeWindow(this.handle);
  }
}

// One MiniBrowser (its own storage) under one WebKitWebDriver, whose
// environment sets what WebKitGTK takes from the desktop: the time zone,
// GTK's animations for reduced motion, and GDK's scale.
class WebDriverSession {
  static async start(engine, { timezone, reducedMotion, scale } = {}) {
    const s = new WebDriverSession();
    s.engine = engine;
    s.wd = engine.wd;
    s.queue = Promise.resolve();
    s.current = null;
    const env = { ...process.env, DISPLAY: engine.display };
    if (timezone) env.TZ = timezone;
    if (scale) env.GDK_SCALE = String(scale);
    // MiniBrowser's toolbar, as small as GTK draws it, so that its window
    // narrows to a phone's width.
    s.config = mkdtempSync(path.join(tmpdir(), 'pc-webkit-'));
    mkdirSync(path.join(s.config, 'gtk-3.0'));
    writeFileSync(path.join(s.config, 'gtk-3.0', 'gtk.css'),
      '* { font-size: 1px; padding: 0; margin: 0; min-width: 0; min-height: 0; -gtk-icon-transform: scale(0.1); }\n');
    if (reducedMotion) {
      writeFileSync(path.join(s.config, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
    }
    env.XDG_CONFIG_HOME = s.config;
    const port = await freePort();
    s.driver = spawn(WEBKIT_DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    s.driver.stderr.on('data', () => {});
    const url = `http://127.0.0.1:${port}`;
    for (let i = 0; ; i++) {
      try {
        const r = await fetch(`${url}/status`);
        if (r.ok) break;
      } catch { /* not listening yet */ }
      if (i > 100) throw new Error('WebKitWebDriver did not start');
      await sleep(50);
    }
    s.browser = await new engine.wd.Builder().usingServer(url).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
    }).build();
    await s.browser.manage().setTimeouts({ script: 120000, pageLoad: 60000 });
    s.home = await s.browser.getWindowHandle();
    s.current = s.home;
    s.chrome = null;
    return s;
  }
  run(handle, body) {
    const step = this.queue.then(async () => {
      if (this.current !== handle) {
        await this.browser.switchTo().window(handle);
        this.current = handle;
      }
      return body(this.browser);
    });
    this.queue = step.catch(() => {});
    return step;
  }
  // The window's size for a viewport of the size given: the window's own
  // frame measured once.
  async fit(d, { width, height }) {
    if (!this.chrome) {
      await d.manage().window().setRect({ width: 1000, height: 800 });
      const [w, h] = await d.executeScript('return [innerWidth, innerHeight]');
      this.chrome = { width: 1000 - w, height: 800 - h };
    }
    // GTK resizes a window in its own time: asked again until it has.
    let got = [];
    for (let i = 0; i < 20; i++) {
      await d.manage().window().setRect({ width: width + this.chrome.width, height: height + this.chrome.height });
      got = await d.executeScript('return [innerWidth, innerHeight]');
      if (got[0] === width && got[1] === height) return;
      await sleep(100);
    }
    throw new Error(`WebKit's window gives a ${got.join('x')} viewport, not ${width}x${height}`);
  }
  async newPage(viewport, own) {
    let handle = this.home;
    if (!own) {
      await this.queue;
      await this.browser.switchTo().newWindow('window');
      handle = await this.browser.getWindowHandle();
      this.current = handle;
    }
    const page = new WebDriverPage(this, handle, own);
    await page.setViewportSize(viewport);
    return page;
  }
  closeWindow(handle) {
    return this.run(handle, async (d) => {
      await d.close();
      await d.switchTo().window(this.home);
      this.current = this.home;
    });
  }
  async quit() {
    await this.queue;
    try { await this.browser.quit(); } catch { /* already gone */ }
    this.driver.kill();
    rmSync(this.config, { recursive: true, force: true });
  }
}

async function webkitEngine() {
  const wd = await import('selenium-webdriver');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
    xvfb.stdio[3].once('data', (d) => resolve(`:${String(d).trim()}`));
  });
  const engine = { engine: 'webkit', errors: [], seen: [], wd: wd.default || wd, display };
  const shared = await WebDriverSession.start(engine);
  const sessions = new Set();
  engine.newPage = async ({ viewport, reducedMotion, scale, timezone, init, languages, alone, beside, unwatched } = {}) => {
    if (init) throw new Error('WebKitWebDriver cannot run a script before the page\'s own');
    if (languages) throw new Error('WebKitGTK takes its languages from the system\'s locale');
    let session = shared;
    let own = false;
    if (beside) session = beside.session;
    else if (reducedMotion || scale || timezone || alone || viewport || unwatched) {
      session = await WebDriverSession.start(engine, { reducedMotion, timezone, scale });
      sessions.add(session);
      own = true;
    }
    const page = await session.newPage(viewport || VIEWPORT, own);
    page.unwatched = Boolean(unwatched);
    return page;
  };
  engine.close = async () => {
    for (const s of sessions) await s.quit();
    await shared.quit();
    xvfb.kill();
  };
  return engine;
}
