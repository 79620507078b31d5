// Installing the page and running it offline. A copy of the site on a server
// of its own, in a browser profile of its own (a real profile, not a
// private one, where a browser never offers to install): the manifest, its
// icons and the page's own icon; a reload and a fresh visit with the network
// off; new builds made from the copy as a server would get them (half
// uploaded, then whole), offered by the page and taken on a tap, or by a
// reload of the only page open, never by a page left running; and the site
// under a sub-path.
// A service worker, a browser profile of its own and the network switched
// off: Chromium's automation alone has them all.
export const engines = ['chromium'];
export const why = 'service workers and the network switched off are Chromium\'s automation\'s alone';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM, CHROMIUM_ARGS, readScreen, serve, settle, typeKeys } from './harness.mjs';
import { writeWorker } from '../offline/make.mjs';

const WORKER_CODE = readFileSync(new URL('../offline/sw.js', import.meta.url), 'utf8');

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

// Has the page's registration look for a new worker, until its install has
// succeeded or failed.
const update = (page) => page.evaluate(async () => {
  const r = await navigator.serviceWorker.getRegistration();
  await r.update().catch(() => {});
  for (let i = 0; i < 400 && r.installing; i++) await new Promise((f) => setTimeout(f, 25));
});

// The notice of a new build as a patient meets it: its text, the English
// parts, whether it is in sight and not covered, and the live region.
const notice = (page) => page.evaluate(() => {
  const bar = document.getElementById('update-bar');
  const load = bar && bar.querySelector('.update-load');
  const inSight = (el) => {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0 || r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth) return false;
    return el.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
  };
  return {
    live: bar ? bar.getAttribute('role') || bar.getAttribute('aria-live') : null,
    text: bar ? bar.textContent.replace(/\s+/g, ' ').trim() : '',
    // What shows, in the page's language.
    shownText: bar ? bar.innerText.replace(/\s+/g, ' ').trim() : '',
    lang: document.documentElement.lang,
    shown: Boolean(load && inSight(load) && inSight(bar.firstElementChild)),
  };
});

const build = (page) => page.evaluate(() => document.documentElement.dataset.build || 'A');

export default async function ({ test, check, siteDir, sameScreen }) {
  const dir = mkdtempSync(path.join(tmpdir(), 'pc-site-'));
  const profile = mkdtempSync(path.join(tmpdir(), 'pc-profile-'));
  const builds = [];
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
  // The builds whose caches are there, by cache name.
  const cacheOf = (s) => s.caches.map((c) => c.split(' ').pop()).sort().join(' ');
  const both = (x, y) => [x.cache, y.cache].sort().join(' ');

  // A new build made from the site in from: its page marked with name (if
  // given), its worker from code; the worker's list and cache name as
  // make.mjs makes them.
  function makeBuild(from, name, code = WORKER_CODE) {
    const next = mkdtempSync(path.join(tmpdir(), 'pc-next-'));
    builds.push(next);
    cpSync(from, next, { recursive: true });
    if (name) {
      const html = readFileSync(path.join(next, 'index.html'), 'utf8');
      writeFileSync(path.join(next, 'index.html'), html.replace(/<html\b/, `<html data-build="${name}"`));
    }
    return { dir: next, cache: writeWorker(next, code).cache };
  }
  // Puts files of a build on the server, as an upload would, in this order.
  const upload = (b, names) => { for (const n of names) cpSync(path.join(b.dir, n), path.join(dir, n)); };
  // Counts the loads of a page's document from now on.
  function loads(page) {
    let n = 0;
    page.on('load', () => { n += 1; });
    return () => n;
  }

  try {
    let page;
    await test('installable: a manifest with its icons, the page\'s icon, and a worker that keeps every file', async () => {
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
      // The page's icon: a file of the site that the browser draws, of the size it says.
      const icon = await page.evaluate(async () => {
        const link = document.querySelector('link[rel~="icon"]');
        if (!link) return null;
        const image = new Image();
        image.src = link.href;
        const drawn = await image.decode().then(() => true, () => false);
        return { href: link.getAttribute('href'), sizes: link.sizes.value, drawn, size: `${image.naturalWidth}x${image.naturalHeight}` };
      });
      check(icon, 'the page links no icon');
      check(!/^[a-z]+:/i.test(icon.href) && !icon.href.includes('/'), `the icon is not a file of the site: ${icon.href}`);
      check(icon.drawn && pngSize(path.join(dir, icon.href))?.join('x') === icon.size, `the icon ${icon.href} is no image`);
      check(icon.sizes === icon.size, `the icon is ${icon.size}, the page says ${icon.sizes}`);
      const s = await workerState(page);
      const b = siteFiles(dir);
      check(s.caches.length === 1 && s.caches[0].endsWith(' ' + b.cache), `caches ${s.caches}`);
      const want = Object.keys(b.files).sort().join(' ');
      check(s.entries.sort().join(' ') === want, `cached ${s.entries.sort().join(' ')}\n  site ${want}`);
      check(s.entries.includes(icon.href), `the worker does not keep the icon ${icon.href}`);
      // A first visit offers nothing; the live region is there, empty, for a later notice.
      const n = await notice(page);
      check(n.live === 'status' || n.live === 'polite', `no polite live region for the notice: ${n.live}`);
      check(n.text === '', `a notice on a first visit: ${n.text}`);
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

    let b;
    await test('a new build is taken only whole; the page offers it, and takes it on a tap alone', async () => {
      const a = siteFiles(dir);
      b = makeBuild(dir, 'B');
      check(b.cache !== a.cache, 'the cache name did not change with the build');
      await page.reload();
      await settle(page);
      // A second page, in the middle of a consultation.
      const other = await context.newPage();
      const otherLoads = loads(other);
      await other.goto(url);
      await settle(other);
      await typeKeys(other, '2');
      await settle(other);
      await other.evaluate(() => { window.pcStayed = true; });

      // The new worker is up before the page it names: nothing is taken or
      // offered, not even by a reload.
      upload(b, ['sw.js']);
      await update(page);
      let s = await workerState(page);
      check(!s.waiting && cacheOf(s) === a.cache, `a half-uploaded build was taken: ${JSON.stringify(s)}`);
      await page.reload();
      await settle(page);
      s = await workerState(page);
      check(await build(page) === 'A' && !s.waiting && cacheOf(s) === a.cache, `a reload took a half-uploaded build: ${JSON.stringify(s)}`);
      check((await notice(page)).text === '', 'a half-uploaded build was offered');

      // Whole: it waits, and both pages offer it where they are.
      upload(b, ['index.html']);
      await update(page);
      s = await workerState(page);
      check(s.waiting && cacheOf(s) === both(a, b), `the new build is not waiting: ${JSON.stringify(s)}`);
      for (const p of [page, other]) {
        await p.waitForFunction(() => document.querySelector('#update-bar .update-load'), null, { timeout: 10000 }).catch(() => {});
        const n = await notice(p);
        check(n.shown, `no notice in sight: ${JSON.stringify(n)}`);
        check(n.lang === 'en' && /new version.*Load it.*Later/i.test(n.shownText) && !/[ぁ-ん]/.test(n.shownText),
          `the notice is not in the page's English alone: ${JSON.stringify(n)}`);
        check(await build(p) === 'A', 'a page switched builds on its own');
      }
      // With another page open, a reload keeps the build it has, and offers the new one again.
      await page.reload();
      await settle(page);
      check(await build(page) === 'A', 'a reload switched builds under another open page');
      await page.waitForFunction(() => document.querySelector('#update-bar .update-load'), null, { timeout: 10000 }).catch(() => {});
      check((await notice(page)).shown, 'no notice after a reload with the new build waiting');

      // The button, reached by the keyboard: the new build, loaded once.
      const pageLoads = loads(page);
      let reached = false;
      for (let i = 0; i < 40 && !reached; i++) {
        await page.keyboard.press('Tab');
        reached = await page.evaluate(() => document.activeElement.matches('#update-bar .update-load'));
      }
      check(reached, 'Tab never reaches the notice\'s button');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.documentElement.dataset.build === 'B', null, { timeout: 15000 })
        .catch(() => {});
      check(await build(page) === 'B', 'the button did not load the new build');
      check(await settle(page) === 'waiting', 'no main menu in the new build');
      await page.waitForTimeout(1000);
      check(pageLoads() === 1, `the page loaded ${pageLoads()} times for one tap`);
      s = await workerState(page);
      check(cacheOf(s) === b.cache && !s.waiting, `after the tap: ${JSON.stringify(s)}`);
      check(s.entries.length === Object.keys(siteFiles(b.dir).files).length, 'the new cache is not whole');
      // The other page was not interrupted, and offers the new build still.
      check(otherLoads() === 1 && await other.evaluate(() => window.pcStayed === true) && await build(other) === 'A',
        'the tap on one page reloaded the other');
      check((await notice(other)).shown, 'the other page no longer offers the new build');
      await other.close();
    });

    await test('a reload of the only page open takes a new build; a new worker alone is one', async () => {
      // Only the worker's own code changed.
      const c = makeBuild(b.dir, null, WORKER_CODE + '\n// Another build of the worker.\n');
      check(c.cache !== b.cache, 'a change to the worker alone kept the cache name');
      upload(c, ['sw.js']);
      await update(page);
      let s = await workerState(page);
      check(s.waiting && cacheOf(s) === both(b, c), `the new worker is not waiting: ${JSON.stringify(s)}`);
      // A page opened beside the one open runs its build too, and offers the new one.
      const beside = await context.newPage();
      await beside.goto(url);
      await settle(beside);
      await beside.waitForFunction(() => document.querySelector('#update-bar .update-load'), null, { timeout: 10000 }).catch(() => {});
      s = await workerState(beside);
      check(s.waiting && cacheOf(s) === both(b, c), `a page opened beside another took the new build: ${JSON.stringify(s)}`);
      check((await notice(beside)).shown, 'a page opened with a new build waiting does not offer it');
      // "Later" puts the notice away, and the focus back where it was.
      await beside.focus('#print');
      await beside.focus('#update-bar .update-later');
      await beside.keyboard.press('Enter');
      const later = await beside.evaluate(() => [document.getElementById('update-bar').textContent.trim(), document.activeElement.id]);
      check(later[0] === '' && later[1] === 'print', `after "Later": notice "${later[0]}", focus on "${later[1]}"`);
      check(await build(beside) === 'B' && (await workerState(beside)).waiting, '"Later" took the new build');
      await beside.close();
      const pageLoads = loads(page);
      await page.reload();
      await page.waitForFunction(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return document.body && document.body.dataset.state === 'waiting' && r && !r.waiting;
      }, null, { timeout: 15000, polling: 50 }).catch(() => {});
      check(await settle(page) === 'waiting', 'no main menu after the reload');
      s = await workerState(page);
      check(cacheOf(s) === c.cache && !s.waiting && s.controlled, `the reload did not take the new build: ${JSON.stringify(s)}`);
      check(s.entries.length === Object.keys(siteFiles(c.dir).files).length, 'the new cache is not whole');
      await page.waitForTimeout(1000);
      // The page the worker shows while the new build takes over, then the page.
      check(pageLoads() === 2, `the page loaded ${pageLoads()} times for one reload`);
      check((await notice(page)).text === '', 'the notice stayed after the new build was taken');
      await context.setOffline(true);
      try {
        await page.reload();
        check(await settle(page) === 'waiting', 'the new build does not run offline');
        check(await build(page) === 'B', 'offline, an older build came back');
      } finally {
        await context.setOffline(false);
      }
    });

    // The worker fetches each file afresh: a server that lets browsers keep
    // its files for an hour does not hand it the build before.
    await test('behind a server that lets its files be cached, a new build still installs on the next visit', async () => {
      const site = mkdtempSync(path.join(tmpdir(), 'pc-cached-'));
      builds.push(site);
      cpSync(siteDir, site, { recursive: true });
      const cached = await serve(site, '/', { headers: { 'Cache-Control': 'max-age=3600' } });
      const at = `${cached.origin}/index.html?pause=0`;
      try {
        const first = await context.newPage();
        await first.goto(at);
        await settle(first);
        await first.evaluate(() => navigator.serviceWorker.ready);
        const a = siteFiles(site);
        await first.close();
        const next = makeBuild(site, 'B');
        for (const n of ['index.html', 'sw.js']) cpSync(path.join(next.dir, n), path.join(site, n));
        const again = await context.newPage();
        try {
          await again.goto(at);
          await settle(again);
          await update(again);
          const s = await workerState(again);
          check(s.waiting && cacheOf(s) === both(a, next), `the new build did not install: ${JSON.stringify(s)}`);
        } finally {
          await again.close();
        }
      } finally {
        await cached.close();
      }
    });

    await test('under a sub-path the page works offline after one visit', async () => {
      const sub = await serve(dir, '/sub/dir/');
      const there = await context.newPage();
      try {
        await there.goto(`${sub.origin}/sub/dir/index.html?pause=0`);
        await settle(there);
        const scope = await there.evaluate(() => Promise.race([
          navigator.serviceWorker.ready.then((r) => r.scope),
          new Promise((f) => setTimeout(() => f(null), 10000)),
        ]));
        check(scope === `${sub.origin}/sub/dir/`, `the worker's scope is ${scope}`);
        await context.setOffline(true);
        try {
          await there.reload();
          check(await settle(there) === 'waiting', 'no main menu offline under a sub-path');
          await there.goto(`${sub.origin}/sub/dir/?pause=0`);
          check(await settle(there) === 'waiting', 'no main menu on a fresh visit offline under a sub-path');
        } finally {
          await context.setOffline(false);
        }
      } finally {
        await there.close();
        await sub.close();
      }
    });

    await test('two copies of the site on one host (/a/, /b/) each work offline after one visit to both', async () => {
      const two = await serve(dir, ['/a/', '/b/']);
      const pages = [];
      try {
        for (const at of ['/a/', '/b/']) {
          const p = await context.newPage();
          pages.push(p);
          await p.goto(`${two.origin}${at}index.html?pause=0`);
          await settle(p);
          const scope = await p.evaluate(() => Promise.race([
            navigator.serviceWorker.ready.then((r) => r.scope),
            new Promise((f) => setTimeout(() => f(null), 10000)),
          ]));
          check(scope === `${two.origin}${at}`, `the worker's scope is ${scope}`);
        }
        await context.setOffline(true);
        try {
          for (const p of pages) {
            await p.reload();
            check(await settle(p) === 'waiting', `no main menu offline at ${new URL(p.url()).pathname}`);
          }
        } finally {
          await context.setOffline(false);
        }
      } finally {
        for (const p of pages) await p.close();
        await two.close();
      }
    });

    await test('no errors and no refused requests on the way', async () => {
      const refused = problems.filter((p) => !/is not this build's/.test(p));
      check(refused.length === 0, 'errors:\n' + refused.join('\n'));
    });
  } finally {
    await context.close();
    await server.close();
    for (const d of [dir, profile, ...builds]) rmSync(d, { recursive: true, force: true });
  }
}
