// What a screen reader gets: each screen's text in the accessibility tree,
// without the frame, in reading order (a framed panel after the text beside
// it), announced through a polite live region as it changes; the key pad's
// buttons named by key and meaning; one heading; the page in Japanese,
// English marked as English; and a message when JavaScript is off.
import { VERDICT, inLanguage, settle, typeKeys } from './harness.mjs';

// Reading the accessibility tree and turning JavaScript off are Chromium's
// automation's alone.
const TREE = 'its automation cannot read the accessibility tree';
const NO_JS = 'its automation cannot turn JavaScript off';
const CHROMIUM_ONLY = (why) => ({ firefox: why, webkit: why });

const MENU = [
  '前立腺肥大・癌の入・退院ステージの診断法',
  '1 まえがき',
  '2 前立腺肥大症か？，癌か？ の診断',
  '3 診断関連疾病の危険因子の知識',
  '4 終 了',
  '検索Ｎｏ．を入力して下さい。',
];
const VERDICT_LINES = [
  // The text left of the panel, down to its last line below the panel.
  '前立腺肥大症か前立腺癌かの推論判定',
  '前立腺肥大症疑い＝ 8',
  '前立腺癌疑い ＝ 6',
  '１． 前立腺肥大症＝1 から 11',
  'その可能性範囲。',
  '２． 前立腺癌 ＝1 から 9',
  'その可能性範囲。',
  'あなたの症状と病院の治療のステージ',
  'の認識を正しく入力されていれば，上',
  '記にあげた結果の高い数値を示した方',
  'に可能性が高いと推論されます。',
  'しかし，患者の独断は禁物です。主治',
  '医先生の診察を信頼し，安心した健康',
  '管理・治療に努めましょう。',
  // The panel.
  '肥大化指数推定 73.0 %',
  '|***************----|-高い',
  '0% 50% 100%',
  '問題 やや かなり',
  'なし 問題 問題',
  '癌化指数推定 67.0 %',
  '|---------|---------|-高い',
  '0*************% 100%',
  '問題 やや かなり',
  'なし 問題 問題',
  // The prompt.
  '危険因子の学習 => t 学習終了 => w MENU 戻り',
];

// The screen's lines as the accessibility tree holds them.
async function treeLines(page) {
  const snapshot = await page.locator('#screen-text').ariaSnapshot();
  // A line that YAML would misread comes quoted.
  return snapshot.split('\n').slice(1).map((l) => l.replace(/^\s*- paragraph: /, '').trim())
    .map((l) => (l.startsWith('"') ? JSON.parse(l) : l));
}

// The buttons of the key pad as named in the accessibility tree, live ones first.
async function keypadNames(page) {
  const snapshot = await page.locator('#keypad').ariaSnapshot();
  const buttons = [...snapshot.matchAll(/- button "([^"]*)"( \[disabled\])?/g)];
  return { live: buttons.filter((b) => !b[2]).map((b) => b[1]), all: buttons.length };
}

// The screen's lines as the live region holds them in the DOM, and the key
// pad's buttons by the names their text gives them, live ones first.
function domLines(page) {
  return page.evaluate(() => [...document.getElementById('screen-text').children].map((p) => p.textContent));
}
function domKeypadNames(page) {
  return page.evaluate(() => {
    const shown = [...document.querySelectorAll('#keypad button')].filter((b) => !b.hidden && b.checkVisibility());
    const name = (b) => (b.getAttribute('aria-label') || b.textContent).replace(/\s+/g, ' ').trim();
    return { live: shown.filter((b) => !b.disabled).map(name), all: shown.length };
  });
}

// The lines added to the live region from now on, in order.
function recordAnnouncements(page) {
  return page.evaluate(() => {
    window.pcSaid = [];
    if (window.pcListening) return;
    window.pcListening = true;
    new MutationObserver((changes) => {
      for (const c of changes) for (const n of c.addedNodes) window.pcSaid.push(n.textContent);
    }).observe(document.getElementById('screen-text'), { childList: true });
  });
}
const announced = (page) => page.evaluate(() => window.pcSaid);

export default async function ({ test, check, browser, open, server, expected }) {
  const eq = (got, want, what) => check(got.join('\n') === want.join('\n'),
    `${what}:\n  got:  ${JSON.stringify(got)}\n  want: ${JSON.stringify(want)}`);

  await test('the live region holds the screen\'s text in reading order, the key pad its names (menu, verdict)', async () => {
    const page = await open('?pause=0', { alone: true });
    try {
      await settle(page);
      check(await page.evaluate(() => document.getElementById('screen-text').getAttribute('aria-live')) === 'polite',
        'the screen text is no polite live region');
      eq(await domLines(page), MENU, 'main menu');
      const pad = await domKeypadNames(page);
      eq(pad.live, ['1 まえがき', '2 肥大症か癌かの診断', '3 危険因子の知識', '4 終了'], 'key pad at the main menu');
      check(pad.all === 4, `${pad.all} buttons show in the key pad`);
      await typeKeys(page, VERDICT);
      await settle(page);
      const lines = await domLines(page);
      eq(lines, VERDICT_LINES, 'verdict');
      check(!lines.some((l) => /[＊－｜]/.test(l)), 'frame pieces in the live region');
      eq((await domKeypadNames(page)).live, ['t 危険因子の知識', 'w メニューへ戻る'], 'key pad at the verdict');
    } finally {
      await page.close();
    }
  });

  await test('the screen\'s text is in the accessibility tree, in reading order (menu, verdict)', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    try {
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      check(await page.getAttribute('#screen-text', 'aria-live') === 'polite', 'the screen text is no polite live region');
      eq(await treeLines(page), MENU, 'main menu');
      const pad = await keypadNames(page);
      eq(pad.live, ['1 まえがき', '2 肥大症か癌かの診断', '3 危険因子の知識', '4 終了'], 'key pad at the main menu');
      check(pad.all === 4, `${pad.all} buttons in the key pad's tree`);
      await typeKeys(page, VERDICT);
      await settle(page);
      const lines = await treeLines(page);
      eq(lines, VERDICT_LINES, 'verdict');
      check(!lines.some((l) => /[＊－｜]/.test(l)), 'frame pieces in the tree');
      eq((await keypadNames(page)).live, ['t 危険因子の知識', 'w メニューへ戻る'], 'key pad at the verdict');
    } finally {
      await context.close();
    }
  }, { not: CHROMIUM_ONLY(TREE) });

  await test('a new screen is announced whole, top to bottom; a prompt shown again is not', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    try {
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      // A wrong key: the bell and the same prompt again, nothing new to say.
      await recordAnnouncements(page);
      await typeKeys(page, 'x');
      await settle(page);
      eq(await announced(page), [], 'after a wrong key at the verdict');
      // Back to the main menu, which clears the screen: all of it, in order.
      await recordAnnouncements(page);
      await typeKeys(page, 'w');
      await settle(page);
      eq(await announced(page), MENU, 'the main menu');
      // The main menu again after a wrong key: drawn anew, said anew.
      await recordAnnouncements(page);
      await typeKeys(page, 'x');
      await settle(page);
      eq(await announced(page), MENU, 'the main menu after a wrong key');
      // Between questions: only the prompt is on the screen.
      await typeKeys(page, '2a1');
      await settle(page);
      eq(await treeLines(page), ['次の質問．ﾘﾀｰﾝ･ｷｰ入力'], 'between questions');
      // The farewell, which ends the run, is read too.
      await typeKeys(page, '\x03');
      await settle(page);
      await page.click('#restart');
      await settle(page);
      await typeKeys(page, '4');
      check(await settle(page) === 'ended', 'the farewell did not end the run');
      const farewell = expected('4').rows.map((r) => r.replace(/[＊－｜]/g, ' ').replace(/\s+/g, ' ').trim())
        .filter((l) => /[\p{L}\p{N}]/u.test(l));
      check(farewell.length > 0, 'no text on the farewell');
      eq(await treeLines(page), farewell, 'the farewell');
    } finally {
      await context.close();
    }
  }, { not: CHROMIUM_ONLY(TREE) });

  await test('one heading, and every text marked with its language, in either language of the page', async () => {
    const page = await open('?pause=0', { alone: true });
    try {
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      for (const lang of ['en', 'ja']) {
        await inLanguage(page, lang);
        const r = await page.evaluate(() => {
          const unmarked = [];
          const shown = document.documentElement.lang;
          const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
          for (let n = walker.nextNode(); n; n = walker.nextNode()) {
            const el = n.parentElement;
            if (el.closest('#screen, #screen-text, #printout .print-grid, script, style, noscript')) continue;
            // Not the other language's words, which do not show.
            const pair = el.closest('[data-lang]');
            if (pair && pair.dataset.lang !== shown) continue;
            const said = el.closest('[lang]').lang;
            if (/[A-Za-z]{3,}/.test(n.textContent) && said !== 'en') unmarked.push(`${said}: ${n.textContent.trim()}`);
            if (/[\u3040-\u30ff\u4e00-\u9fff]/.test(n.textContent) && said !== 'ja') unmarked.push(`${said}: ${n.textContent.trim()}`);
          }
          return { headings: [...document.querySelectorAll('h1')].map((h) => h.textContent), title: document.title, unmarked };
        });
        eq(r.headings, [r.title], 'headings');
        eq(r.unmarked, [], `${lang}: texts not marked with their language`);
      }
    } finally {
      await page.close();
    }
  });

  await test('with JavaScript off: a message in Japanese and English, no key pad, no dead buttons; the page in Japanese', async () => {
    const context = await browser.newContext({ javaScriptEnabled: false });
    const page = await context.newPage();
    try {
      await page.goto(`${server.origin}/index.html`);
      const text = await page.locator('main').innerText();
      check(/JavaScript を有効に/.test(text), 'no Japanese message');
      check(await page.locator('[lang="en"]', { hasText: 'turn JavaScript on' }).isVisible(), 'no English message');
      check(!(await page.locator('#keypad').isVisible()), 'the key pad shows without JavaScript');
      check(!(await page.locator('#keep').isVisible()), 'the Print and Save buttons show without JavaScript');
      check(!(await page.locator('#restart').isVisible()), '"Start again" shows without JavaScript');
      check(!(await page.locator('#blink-stop').isVisible()), '"Stop blinking" shows without JavaScript');
      check(await page.evaluate(() => document.documentElement.lang) === 'ja', 'the page is not marked lang="ja"');
    } finally {
      await context.close();
    }
  }, { not: CHROMIUM_ONLY(NO_JS) });
}
