// Installing the page and running it offline. A copy of the site on a server
// of its own, in a browser profile of its own (a real profile, not a
// private one, where a browser never offers to install): the manifest and
// its icons, a reload and a fresh visit with the network off, a new build
// that takes over whole, and one caught halfway through its upload that is
// refused.
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM, CHROMIUM_ARGS, readScreen, serve, settle, typeKeys } from './harness.mjs';
import { writeWorker } from '../offline/make.mjs';


// Width and height from a PNG's header.
function pngSize(file) {
  const b = readFileSync(file);
  if (b.toString('latin1', 1, 4) !== 'PNG') return null;
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

// The worker's caches and what the page's registration holds.
function workerState(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    const caches_ = await caches.keys();
    const entries = caches_.length === 1 ? (await (await caches.open(caches_[0])).keys()).map((q) => new URL(q.url).pathname.slice(1)) : [];
    return {
      caches: caches_, entries,
      active: Boolean(r && r.active), waiting: Boolean(r && r.waiting), installing: Boolean(r && r.installing),
      controlled: Boolean(navigator.serviceWorker.controller),
    };
  });
}

// Until the worker of the build with this cache name is the active one.
async function untilActive(context, cache) {
  for (const end = Date.now() + 15000; Date.now() < end; await new Promise((f) => setTimeout(f, 25))) {
    const states = await Promise.all(context.serviceWorkers().map((w) =>
      w.evaluate(() => [BUILD.cache, self.serviceWorker.state]).catch(() => [])));
    if (states.some(([c, state]) => c === cache && state === 'activated')) return;
  }
  throw new Error(`the worker of ${cache} never became active`);
}

export default async function ({ test, check, siteDir, sameScreen }) {
  const dir = mkdtempSync(path.join(tmpdir(), 'pc-site-'));
  const profile = mkdtempSync(path.join(tmpdir(), 'pc-profile-'));
  cpSync(siteDir, dir, { recursive: true });
  const server = await serve(dir);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, viewport: { width: 1280, height: 900 },
  });
  const problems = [];
  context.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  context.on('weberror', (e) => problems.push(String(e.error())));
  const url = `${server.origin}/index.html?pause=0`;
  const siteFiles = (d) => JSON.parse(readFileSync(path.join(d, 'sw.js'), 'utf8').match(/^const BUILD = (\{[\s\S]*?\n\});$/m)[1]);

  try {
    let page;
    await test('installable: a manifest with its icons, and a worker that keeps every file', async () => {
      page = await context.newPage();
      await page.goto(url);
      await settle(page);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const cdp = await context.newCDPSession(page);
      const manifest = await cdp.send('Page.getAppManifest');
      check(manifest.errors.length === 0, 'manifest errors: ' + JSON.stringify(manifest.errors));
      const m = JSON.parse(manifest.data);
      check(m.name === await page.title(), `manifest name ${m.name}`);
      check(m.short_name && m.display === 'standalone' && m.start_url && m.theme_color && m.background_color,
        'manifest lacks a field: ' + manifest.data);
      const sizes = m.icons.map((i) => [i.sizes, pngSize(path.join(dir, i.src))?.join('x')]);
      for (const want of ['192x192', '512x512']) {
        check(sizes.some(([said, got]) => said === want && got === want), `no ${want} icon: ${JSON.stringify(sizes)}`);
      }
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      check(installabilityErrors.length === 0, 'not installable: ' + JSON.stringify(installabilityErrors));
      const s = await workerState(page);
      const build = siteFiles(dir);
      check(s.caches.length === 1 && s.caches[0].endsWith(' ' + build.cache), `caches ${s.caches}`);
      const want = Object.keys(build.files).sort().join(' ');
      check(s.entries.sort().join(' ') === want, `cached ${s.entries.sort().join(' ')}\n  site ${want}`);
    });

    await test('after one visit the page reloads and runs with the network off', async () => {
      await context.setOffline(true);
      try {
        const fromWorker = [];
        page.on('response', (r) => fromWorker.push(r.fromServiceWorker()));
        await page.reload();
        check(await settle(page) === 'waiting', 'no main menu offline');
        sameScreen('', await readScreen(page));
        await typeKeys(page, '3');
        await settle(page);
        sameScreen('3', await readScreen(page));
        check(fromWorker.length > 0 && fromWorker.every(Boolean), 'a file came from elsewhere than the worker');
        // A fresh visit to the folder's address, with no file named.
        const fresh = await context.newPage();
        await fresh.goto(`${server.origin}/?pause=0`);
        check(await settle(fresh) === 'waiting', 'no main menu on a fresh visit offline');
        sameScreen('', await readScreen(fresh));
        await fresh.close();
      } finally {
        await context.setOffline(false);
      }
    });

    await test('a new build replaces the old cache whole; a half-uploaded one is refused', async () => {
      const old = siteFiles(dir);
      // Build B: one part changed, and its worker made from its files.
      const next = mkdtempSync(path.join(tmpdir(), 'pc-next-'));
      cpSync(dir, next, { recursive: true });
      writeFileSync(path.join(next, 'keypad.js'), readFileSync(path.join(next, 'keypad.js'), 'utf8') + "window.pcBuild = 'B';\n");
      const made = writeWorker(next);
      check(made.cache !== old.cache, 'the cache name did not change with the build');
      const update = () => page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        await r.update().catch(() => {});
        // Until the install has succeeded or failed.
        for (let i = 0; i < 200 && r.installing; i++) await new Promise((f) => setTimeout(f, 25));
      });
      try {
        // The new worker is up before the part it names.
        cpSync(path.join(next, 'sw.js'), path.join(dir, 'sw.js'));
        await update();
        let s = await workerState(page);
        check(!s.waiting && s.caches.length === 1 && s.caches[0].endsWith(' ' + old.cache),
          `a half-uploaded build was taken: ${JSON.stringify(s)}`);
        // Now whole: it installs, and waits while a page of the old build is open.
        cpSync(path.join(next, 'keypad.js'), path.join(dir, 'keypad.js'));
        await update();
        s = await workerState(page);
        check(s.waiting, `the new build is not waiting: ${JSON.stringify(s)}`);
        await page.reload();
        await settle(page);
        check(await page.evaluate(() => window.pcBuild) === undefined, 'an open page switched builds');
        // Once no page of the old build is open, the next visit is the new build, whole.
        await page.close();
        await untilActive(context, made.cache);
        page = await context.newPage();
        await page.goto(url);
        await settle(page);
        check(await page.evaluate(() => window.pcBuild) === 'B', 'the new build did not take over');
        s = await workerState(page);
        check(s.caches.length === 1 && s.caches[0].endsWith(' ' + made.cache), `caches ${s.caches}`);
        await context.setOffline(true);
        try {
          await page.reload();
          check(await settle(page) === 'waiting', 'the new build does not run offline');
          check(await page.evaluate(() => window.pcBuild) === 'B', 'offline, the old build came back');
        } finally {
          await context.setOffline(false);
        }
      } finally {
        rmSync(next, { recursive: true, force: true });
      }
    });

    await test('no errors and no refused requests on the way', async () => {
      const refused = problems.filter((p) => !/is not this build's/.test(p));
      check(refused.length === 0, 'errors:\n' + refused.join('\n'));
    });
  } finally {
    await context.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}
