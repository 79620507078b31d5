// The page's Content-Security-Policy: its directives allow the site's own
// files alone (the images it draws as data: too, and its WebAssembly), and a
// request the page might make to another origin is refused by the browser
// before it leaves.
import { serve, settle } from './harness.mjs';

// directive, the sources it must have exactly.
const DIRECTIVES = [
  ['default-src', "'self'"],
  ['script-src', "'self' 'wasm-unsafe-eval'"],
  ['style-src', "'self' 'unsafe-inline'"],
  ['img-src', "'self' data:"],
  ['connect-src', "'none'"],
  ['form-action', "'none'"],
  ['base-uri', "'none'"],
];

export default async function ({ test, check, open, siteDir }) {
  await test('the Content-Security-Policy allows the site\'s own files and nothing else', async () => {
    const page = await open();
    const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
    const got = new Map(policy.split(';').map((d) => d.trim().split(/\s+/)).filter((d) => d[0]).map(([k, ...v]) => [k, v.join(' ')]));
    for (const [name, want] of DIRECTIVES) check(got.get(name) === want, `${name} is "${got.get(name)}", not "${want}"`);
    check(got.size === DIRECTIVES.length, `directives: ${[...got.keys()].join(', ')}`);
    await page.close();
  });

  await test('a request to another origin is refused before it leaves', async () => {
    // Another origin on this machine, which must hear nothing.
    const other = await serve(siteDir);
    // The refusals are reported as errors: this page's are its own.
    const page = await open('?pause=0', { unwatched: true });
    try {
      await settle(page);
      const outcome = await page.evaluate(async (origin) => {
        const seen = [];
        document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
        const fetched = await fetch(`${origin}/index.html`).then(() => 'answered', () => 'refused');
        const image = await new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve('loaded');
          img.onerror = () => resolve('refused');
          img.src = `${origin}/icon-32.png`;
        });
        await new Promise((r) => setTimeout(r, 100));
        return { fetched, image, seen: [...new Set(seen)].sort() };
      }, other.origin);
      check(outcome.fetched === 'refused' && outcome.image === 'refused', `another origin: ${JSON.stringify(outcome)}`);
      check(outcome.seen.join() === 'connect-src,img-src', `violations reported: ${outcome.seen}`);
      check(other.requests.length === 0, `another origin was asked for ${other.requests.join(', ')}`);
    } finally {
      await page.close();
      await other.close();
    }
  });
}
