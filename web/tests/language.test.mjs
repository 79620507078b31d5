// The page in one language at a time: every text of its own in Japanese or
// in English alone (a table of them, the hidden ones and the templates' too),
// chosen from the browser's first language, switched with #language while
// the program runs on and kept on the device; the texts scripts take (a
// dialog, an accessible name, the live region, the printout's header)
// following the switch. And the Home Screen: #install on the browser's offer,
// the steps on an iPhone or iPad, the app opened from the Home Screen, and
// its icon.
import { VERDICT, inLanguage, settle, typeKeys } from './harness.mjs';

// Each element of the page's own words: a part of its Japanese and of its
// English. "#id selector" inside a template (#update-notice, #results-texts,
// #print-texts) is looked for in its content.
const TEXTS = [
  ['#language', 'English', '日本語'],
  ['#view-toggle .to-grid', '元の画面で見る', 'Exact screen'],
  ['#view-toggle .to-reading', '大きな文字で読む', 'Large text'],
  ['#print', '印刷', 'Print'],
  ['#save', '画像で保存', 'Save'],
  ['#blink-stop .stop', '点滅を止める', 'Stop blinking'],
  ['#blink-stop .start', '点滅を戻す', 'Blink again'],
  ['#screen-name', '画面', 'Screen'],
  ['#keypad-name', 'キー', 'Keys'],
  ['#restart', '最初からもう一度', 'Start again'],
  ['#keep-result [data-when="offer"]', 'この結果をこの端末に残す', 'Keep this result on this device'],
  ['#keep-result [data-when="kept"]', '残しました', 'is kept on this device'],
  ['#keep-result [data-when="refused"]', '保存を許していません', 'store nothing'],
  ['#keep-result [data-when="full"]', 'いっぱいです', 'is full'],
  ['#notices .notice:not(#disclaimer)', '外へ送られません', 'Nothing you type leaves this device.'],
  ['#disclaimer', '医師の診断に代わるものではありません', 'This program gives no medical diagnosis.'],
  ['#results-title', 'この端末に残した結果', 'Results kept on this device'],
  ['#results .results-none', 'まだ結果を残していません', 'No results kept yet'],
  ['#results .results-refused', '結果は残せませんが', 'results cannot be kept'],
  ['#results-lasting [data-when="yes"] .in-browser', '自分からは消さない', 'keeps these results for good'],
  ['#results-lasting [data-when="yes"] .in-app', 'ホーム画面のこのアプリの中', 'in this app on your Home Screen'],
  ['#results-lasting [data-when="no"] .in-browser', 'ホーム画面に追加し', 'add this page to your Home Screen'],
  ['#results-lasting .install-steps', '共有ボタン（共有）をタップし、次に「ホーム画面に追加」', 'Share button, then Add to Home Screen'],
  ['#results-lasting [data-when="no"] .in-app', '消さないとまでは答えていません', 'has not confirmed'],
  ['#install', 'ホーム画面に追加', 'Add to Home Screen'],
  ['#results .results-unreadable', '読めない記録が', 'could not be read'],
  ['#results caption', '残した結果（古い順）', 'Kept results, oldest first'],
  ['#results thead', '癌化指数 %', 'Cancer index %'],
  ['#results figcaption', '肥大化指数（実線）', 'Hypertrophy index (solid)'],
  ['#results-unexported', 'まだファイルに書き出していない結果', 'not yet written to a file'],
  ['#results-export', 'ファイルに書き出す', 'Export as a CSV file'],
  ['#results-clear', 'すべて消す', 'Delete all'],
  ['#results-share', 'ファイルにして送る', 'Send as a file'],
  ['#results .results-send .notice', '送り先は', 'You choose where it goes'],
  ['#results .results-import label', 'ファイルから結果を取り込む', 'Bring results back from a file'],
  ['#results .results-import > p', '前に書き出した', 'Pick a CSV file of results'],
  ['#results-import-said [data-when="done"]', '取り込みが終わりました', 'Results added'],
  ['#results-import-said [data-when="bad-lines"]', '行目は読めなかった', 'Nothing was taken from these lines'],
  ['#results-import-said [data-when="full"]', '残りの結果は取り込めませんでした', 'storage for this page is full'],
  ['#results-import-said [data-when="refused"]', '保存を許していません', 'store nothing'],
  ['#results-import-said [data-when="too-large"]', '1 MB より大きい', 'larger than 1 MB'],
  ['#results-import-said [data-when="not-text"]', '文字のファイル', 'is not text'],
  ['#results-import-said [data-when="not-results"]', '結果のファイルではない', 'not a file of results'],
  ['#results-import-said [data-when="unopened"]', '開けませんでした', 'could not be opened'],
  ['#results .results-privacy', 'このブラウザーの中にだけ', 'stay in this browser'],
  ['#results-link', '残した結果', 'Kept results'],
  ['#save-said', '画像を保存しました', 'Saved as a picture'],
  ['#results .results-said [data-when="exported"]', '書き出しました', 'Written to a file'],
  ['#results .results-said [data-when="shared"]', '送りました', 'Sent:'],
  ['#result-bar .keep-figures', '肥大症疑い', 'hypertrophy index'],
  ['#result-bar .keep-left', 'まだ残していません', 'is not kept'],
  ['#results-texts [data-text="left"]', 'まだ残していません', 'is not kept'],
  ['#date-form span', '年', '{mm}-{dd}'],
  ['#update-notice .update-text', '新しい版があります', 'A new version is ready'],
  ['#update-notice .update-load', '読み込む', 'Load it'],
  ['#update-notice .update-later', 'あとで', 'Later'],
  ['#results-texts [data-text="delete"]', '消す', 'Delete'],
  ['#results-texts [data-text="delete-name"]', '{date} の結果を消す', 'Delete the result of {date}'],
  ['#results-texts [data-text="confirm-delete"]', '消した結果は戻せません', 'It cannot be brought back.'],
  ['#results-texts [data-text="confirm-clear"]', '読めない記録も含めて', 'unreadable entries included'],
  ['#results-texts [data-text="kept"]', 'この結果をこの端末に残しました。', 'This result is kept on this device.'],
  ['#print-texts [data-text="printed"]', '印刷日時', 'Printed'],
  ['#printout .print-head', '印刷日時', 'Printed'],
  ['#printout .print-disclaimer', '医師の診断に代わるものではありません', 'This program gives no medical diagnosis.'],
];

// What each of those elements says in the language shown (its words of the
// other language left out), and what of the page's words in that language's
// place is in the other script; and every element of the other language's
// words that the page still draws, and of its own that it does not.
const READ = (rows) => {
  const shown = document.documentElement.lang;
  const find = (selector) => {
    const [first, ...rest] = selector.split(' ');
    const t = document.querySelector(first);
    return t instanceof HTMLTemplateElement ? t.content.querySelector(rest.join(' ')) : document.querySelector(selector);
  };
  const read = (el) => {
    let said = '';
    const foreign = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const pair = n.parentElement.closest('[data-lang]');
      if (pair && pair.dataset.lang !== shown) continue;
      said += n.textContent;
      // Words marked as another language's (the switch's name, "CSV") are theirs.
      const lang = n.parentElement.closest('[lang]')?.lang ?? shown;
      // (A template's {date} is filled in.)
      const text = n.textContent.replace(/\{\w+\}/g, '');
      if (lang === shown && (shown === 'ja' ? /[A-Za-z]{3,}/ : /[\u3040-\u30ff\u4e00-\u9fff]/).test(text)) {
        foreign.push(n.textContent.trim());
      }
    }
    return { said: said.replace(/\s+/g, ' ').trim(), foreign };
  };
  return {
    lang: shown,
    rows: rows.map(([selector]) => { const el = find(selector); return el ? read(el) : null; }),
    drawn: [...document.querySelectorAll('[data-lang]')].filter((e) => e.dataset.lang !== shown && e.getClientRects().length > 0)
      .map((e) => e.textContent.trim()),
    // Of those whose place is drawn.
    hiddenOwn: [...document.querySelectorAll('[data-lang]')]
      .filter((e) => e.dataset.lang === shown && e.parentElement.getClientRects().length > 0 && e.getClientRects().length === 0)
      .map((e) => e.textContent.trim()),
  };
};

// The parts of #results that show, by class or id, and their text as shown.
const home = (page) => page.evaluate(() => {
  const shows = (s) => [...document.querySelectorAll(s)].some((e) => e.checkVisibility());
  return {
    home: document.getElementById('results').dataset.home,
    lasting: document.getElementById('results-lasting').innerText.replace(/\s+/g, ' ').trim(),
    install: shows('#install'),
    steps: shows('#results-lasting .install-steps'),
    app: shows('#results-lasting .in-app'),
  };
});

// Before the page's scripts: the browser says the results are not kept for
// good (or are), and the device is the one given.
const device = ({ ua = null, touch = 0, standalone = false, app = false, kept = false } = {}) => `(() => {
  const ua = ${JSON.stringify(ua)};
  if (ua) {
    Object.defineProperty(Navigator.prototype, 'userAgent', { get: () => ua, configurable: true });
    Object.defineProperty(Navigator.prototype, 'maxTouchPoints', { get: () => ${touch}, configurable: true });
  }
  if (${standalone}) Object.defineProperty(Navigator.prototype, 'standalone', { get: () => true, configurable: true });
  if (${app}) {
    const match = window.matchMedia.bind(window);
    window.matchMedia = (q) => (q.includes('display-mode: standalone')
      ? { matches: true, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} } : match(q));
  }
  if (navigator.storage) navigator.storage.persisted = () => Promise.resolve(${kept});
})()`;

const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.2 Mobile/15E148 Safari/604.1';
const IPAD = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.2 Safari/605.1.15';
const IPHONE_CHROME = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/131.0.6778.73 Mobile/15E148 Safari/604.1';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36';
const NO_INIT = { webkit: 'WebKitWebDriver cannot run a script before the page\'s own' };

export default async function ({ test, check, open, newPage, server, engine }) {
  const url = `${server.origin}/index.html?pause=0`;

  await test('every text of the page\'s own shows in one language, in either', async () => {
    const page = await open('?pause=0', { alone: true });
    try {
      await settle(page);
      for (const lang of ['ja', 'en']) {
        await inLanguage(page, lang);
        const r = await page.evaluate(READ, TEXTS);
        check(r.lang === lang, `<html lang="${r.lang}">, not ${lang}`);
        const wrong = TEXTS.flatMap(([selector, ja, en], i) => {
          const got = r.rows[i];
          if (!got) return [`${selector}: not on the page`];
          const [want, other] = lang === 'ja' ? [ja, en] : [en, ja];
          return [
            ...(got.said.includes(want) ? [] : [`${selector}: "${got.said}" lacks "${want}"`]),
            ...(got.said.includes(other) && !want.includes(other) ? [`${selector}: "${got.said}" holds the other's "${other}"`] : []),
            ...got.foreign.map((f) => `${selector}: "${f}" is not ${lang}`),
          ];
        });
        check(wrong.length === 0, `${lang}:\n${wrong.join('\n')}`);
        check(r.drawn.length === 0, `${lang}: the other language's words drawn: ${JSON.stringify(r.drawn)}`);
        check(r.hiddenOwn.length === 0, `${lang}: its own words not drawn: ${JSON.stringify(r.hiddenOwn)}`);
      }
    } finally {
      await page.close();
    }
  });

  await test('the language is the browser\'s first, Japanese or else English', async () => {
    // Chromium takes one language.
    const cases = engine === 'chromium'
      ? [[['ja-JP'], 'ja'], [['ja'], 'ja'], [['en-US'], 'en'], [['fr-FR'], 'en'], [['zh-TW'], 'en']]
      : [[['ja-JP', 'en-US'], 'ja'], [['en-US', 'ja'], 'en'], [['fr-FR'], 'en']];
    for (const [languages, want] of cases) {
      const page = await newPage({ languages });
      try {
        await page.goto(url);
        await settle(page);
        const got = await page.evaluate(() => [document.documentElement.lang, navigator.languages.join()]);
        check(got[0] === want, `browser languages ${got[1]}: the page is in ${got[0]}, not ${want}`);
      } finally {
        await page.close();
      }
    }
  }, { not: { webkit: 'WebKitGTK takes its languages from the system\'s locale, and this one has none but C' } });

  await test('#language switches at once, the program runs on, and the choice holds after a reload', async () => {
    const page = await open('?pause=0', { alone: true });
    try {
      await settle(page);
      await inLanguage(page, 'en');
      await typeKeys(page, '2a');
      await settle(page);
      const before = await page.evaluate(() => JSON.stringify(window.pcScreen()));
      await page.click('#language');
      const after = await page.evaluate(() => ({
        lang: document.documentElement.lang, screen: JSON.stringify(window.pcScreen()), state: document.body.dataset.state,
        name: document.getElementById('language').innerText.trim(), kept: localStorage.getItem('pc-language'),
        screenLang: ['screen', 'reading', 'screen-text'].map((id) => document.getElementById(id).lang),
      }));
      check(after.lang === 'ja' && after.kept === 'ja', `after the switch: lang ${after.lang}, kept ${after.kept}`);
      check(after.name === 'English', `the switch is named "${after.name}" in Japanese`);
      check(after.screen === before && after.state === 'waiting', `the program's screen changed with the switch (${after.state})`);
      check(after.screenLang.every((l) => l === 'ja'), `the program's screen is marked ${after.screenLang}`);
      // The program goes on from where it was.
      await typeKeys(page, '1');
      await page.waitForFunction((b) => JSON.stringify(window.pcScreen()) !== b, before, { timeout: 10000 });
      await page.reload();
      await settle(page);
      check(await page.evaluate(() => document.documentElement.lang) === 'ja', 'the choice did not hold after a reload');
      await page.click('#language');
      const back = await page.evaluate(() => [document.documentElement.lang, localStorage.getItem('pc-language'),
        document.getElementById('language').innerText.trim(), document.querySelector('#language [lang="ja"]')?.textContent]);
      check(back.join() === 'en,en,日本語,日本語', `switched back: ${back}`);
    } finally {
      await page.close();
    }
  });

  await test('what scripts say follows the switch: the live region, names, dialogs, the import, the printout', async () => {
    const page = await open('?pause=0', { alone: true });
    try {
      await settle(page);
      await page.evaluate(() => localStorage.setItem('prostate-consult.result.1.0', JSON.stringify(
        { date: '2026-02-05T09:30:00+09:00', hypertrophy: '3', cancer: '2', hypertrophy_index: '27.3', cancer_index: '22.2' })));
      await page.reload();
      await settle(page);
      await inLanguage(page, 'ja');
      await typeKeys(page, VERDICT);
      await settle(page);
      await page.click('#keep-result');
      await page.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 2, null, { timeout: 10000 });
      const words = () => page.evaluate(() => {
        window.confirm = (q) => { window.pcAsked = q; return false; };
        document.querySelector('#results td.delete button').click();
        return {
          said: document.getElementById('keep-result-said').innerText.trim(),
          name: document.querySelector('#results td.delete button').getAttribute('aria-label'),
          asked: window.pcAsked,
          // The printout is drawn for paper alone: its words that the style shows.
          printed: [...document.querySelectorAll('#printout .print-head [data-lang]')]
            .filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.textContent).join(' '),
        };
      });
      let w = await words();
      check(w.said === 'この結果をこの端末に残しました。', `the live region says "${w.said}"`);
      check(w.name === '2026年2月5日 09:30 の結果を消す', `the delete button is named "${w.name}"`);
      check(/^2026年2月5日 09:30 の結果を消しますか？/.test(w.asked) && !/Delete/.test(w.asked), `the dialog asks "${w.asked}"`);
      check(/印刷日時/.test(w.printed) && !/Printed/.test(w.printed), `the printout's header: "${w.printed}"`);
      await page.click('#language');
      await page.waitForFunction(() => !/の結果/.test(document.querySelector('#results td.delete button').getAttribute('aria-label')),
        null, { timeout: 5000 }).catch(() => {});
      w = await words();
      check(w.said === 'This result is kept on this device.', `after the switch, the live region says "${w.said}"`);
      check(w.name === 'Delete the result of 2026-02-05 09:30', `after the switch, the delete button is named "${w.name}"`);
      check(w.asked === 'Delete the result of 2026-02-05 09:30? It cannot be brought back.', `after the switch, the dialog asks "${w.asked}"`);
      check(/Printed/.test(w.printed) && !/印刷日時/.test(w.printed), `after the switch, the printout's header: "${w.printed}"`);
    } finally {
      await page.close();
    }
  });

  // Gives #results-import a file of these lines, and what it then says, as shown.
  const give = (page, text) => page.evaluate(async (t) => {
    const said = document.getElementById('results-import-said');
    delete said.dataset.state;
    const data = new DataTransfer();
    data.items.add(new File([t], 'results.csv', { type: 'text/csv' }));
    const input = document.getElementById('results-import');
    input.files = data.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    for (let i = 0; i < 400 && ['', 'reading', undefined].includes(said.dataset.state); i++) await new Promise((r) => setTimeout(r, 25));
    return said.innerText.replace(/\s+/g, ' ').trim();
  }, text);

  await test('an import\'s summary: bad lines listed as each language lists them, none named after a clean one', async () => {
    const page = await open('?pause=0', { alone: true });
    const HEADER = 'date,hypertrophy,cancer,hypertrophy_index,cancer_index';
    const good = (day) => `2026-10-0${day}T09:15:00+09:00,8,6,73.0,67.0`;
    try {
      await settle(page);
      for (const [lang, lines, clean] of [['ja', '3、7 行目', /行目/], ['en', 'could not be read: 3, 7.', /these lines/]]) {
        await inLanguage(page, lang);
        const said = await give(page, [HEADER, good(1), 'hello, world', good(2), good(3), good(4), '2026-13-01T09:15:00+09:00,3,2,27.3,22.2', good(5)].join('\n'));
        check(said.includes(lines), `${lang}: two bad lines read "${said}"`);
        const after = await give(page, [HEADER, good(6), good(1)].join('\n'));
        check(!clean.test(after), `${lang}: after an import with no bad line: "${after}"`);
        check(lang === 'ja' ? /1 件.*1 件.*0 行/.test(after) : /added: 1\. Already kept: 1\. .*read: 0\./.test(after), `${lang}: the counts: "${after}"`);
        await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('prostate-consult.')).forEach((k) => localStorage.removeItem(k)));
      }
    } finally {
      await page.close();
    }
  });

  await test('#install on the browser\'s offer: a tap asks it, and it is gone after that or once installed', async () => {
    const page = await open('?pause=0', { alone: true });
    try {
      await settle(page);
      let h = await home(page);
      check(!h.install, '#install shows with no offer');
      const offer = () => page.evaluate(() => {
        const e = new Event('beforeinstallprompt', { cancelable: true });
        window.pcPrompted ??= 0;
        e.prompt = () => { window.pcPrompted += 1; return Promise.resolve({ outcome: 'dismissed' }); };
        window.dispatchEvent(e);
        return e.defaultPrevented;
      });
      check(await offer(), 'the browser\'s own offer was not put off');
      h = await home(page);
      check(h.install && h.home === 'offer' && !h.steps, `after the offer: ${JSON.stringify(h)}`);
      check(await page.evaluate(() => document.getElementById('install').innerText.trim()) === 'Add to Home Screen', 'the button\'s words');
      await page.click('#install');
      check(await page.evaluate(() => window.pcPrompted) === 1, 'a tap did not ask the browser');
      check(!(await home(page)).install, '#install stays after the browser asked');
      await offer();
      check(!(await home(page)).install, '#install came back in the same visit');
      // Installed from the browser's own menu.
      await page.reload();
      await settle(page);
      await offer();
      check((await home(page)).install, 'no #install on the next visit\'s offer');
      await page.evaluate(() => window.dispatchEvent(new Event('appinstalled')));
      check(!(await home(page)).install, '#install stays once installed');
    } finally {
      await page.close();
    }
  });

  await test('where the browser makes no offer: the steps on an iPhone or iPad\'s Safari alone; in the app, no asking', async () => {
    // [device, the steps, the app's words, what the section must not say]
    const cases = [
      [{ ua: IPHONE, touch: 5 }, true, false],
      [{ ua: IPAD, touch: 5 }, true, false],
      [{ ua: IPAD, touch: 0 }, false, false],
      [{ ua: IPHONE_CHROME, touch: 5 }, false, false],
      [{ ua: ANDROID, touch: 5 }, false, false],
      [{ ua: IPHONE, touch: 5, standalone: true }, false, true],
      [{ ua: IPHONE, touch: 5, standalone: true, kept: true }, false, true],
      [{ app: true }, false, true],
      [{ app: true, kept: true }, false, true],
    ];
    for (const [d, steps, app] of cases) {
      const page = await newPage({ init: device(d), alone: true });
      try {
        await page.goto(url);
        await settle(page);
        // The advice shows once something is kept.
        await page.evaluate(() => localStorage.setItem('prostate-consult.result.1.0', JSON.stringify(
          { date: '2026-02-05T09:30:00+09:00', hypertrophy: '3', cancer: '2', hypertrophy_index: '27.3', cancer_index: '22.2' })));
        await page.reload();
        await settle(page);
        for (const lang of ['ja', 'en']) {
          await inLanguage(page, lang);
          await page.waitForFunction(() => !document.getElementById('results-lasting').hidden, null, { timeout: 10000 });
          const h = await home(page);
          const what = `${JSON.stringify(d)} in ${lang}: ${JSON.stringify(h)}`;
          check(h.steps === steps && h.app === app && !h.install, what);
          const [ask, share, inApp, forGood] = lang === 'ja'
            ? ['ホーム画面に追加し', '共有ボタン（共有）', 'ホーム画面のこのアプリ', '自分からは消さない']
            : ['add this page to your Home Screen', 'Share button', 'in this app on your Home Screen', 'keeps them for good'];
          check(h.lasting.includes(ask) === (!app && !d.kept), `asks for the Home Screen: ${what}`);
          check(h.lasting.includes(share) === steps, `the steps: ${what}`);
          check(h.lasting.includes(inApp) === app, `the app's words: ${what}`);
          if (app) check(h.lasting.includes(forGood) === Boolean(d.kept), `as far as the browser confirmed: ${what}`);
        }
        // In the app, no offer to install it is taken.
        if (app) {
          await page.evaluate(() => window.dispatchEvent(Object.assign(new Event('beforeinstallprompt', { cancelable: true }), { prompt: () => Promise.resolve() })));
          check(!(await home(page)).install, `${JSON.stringify(d)}: #install in the app`);
        }
      } finally {
        await page.close();
      }
    }
  }, { not: NO_INIT });

  await test('the Home Screen\'s icon: 180x180, and the title bar\'s colour', async () => {
    const page = await open();
    try {
      const got = await page.evaluate(() => {
        const link = document.querySelector('link[rel="apple-touch-icon"]');
        return { icon: link.href, sizes: link.getAttribute('sizes'), manifest: document.querySelector('link[rel="manifest"]').href,
          theme: document.querySelector('meta[name="theme-color"]')?.content };
      });
      // Fetched here: the page itself may connect nowhere.
      const bytes = new DataView(await (await fetch(got.icon)).arrayBuffer());
      got.size = [bytes.getUint32(16), bytes.getUint32(20)];
      got.manifest = await (await fetch(got.manifest)).json();
      check(got.size.join('x') === '180x180' && got.sizes === '180x180', `the icon is ${got.size.join('x')} (sizes ${got.sizes})`);
      check(got.theme === got.manifest.theme_color, `theme-color ${got.theme}, the manifest's ${got.manifest.theme_color}`);
      check(got.manifest.short_name === '前立腺の相談', `short_name ${got.manifest.short_name}`);
    } finally {
      await page.close();
    }
  });
}
