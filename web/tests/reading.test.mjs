// The reading view, as a patient on a phone held upright or in a zoomed-in
// window meets it: every screen's text there, every character of it but the
// frames' (compared with the console's screen for the same keys), in reading
// order row piece by row piece; text of 16 px or more, its colours at 4.5:1
// in both phases of the blink; no sideways scroll; zooming in never
// shrinking the text; and one tap to the exact grid and back, kept for the
// session. Every screen reads in paragraphs as its prose runs: a sentence
// whole across the rows it was wrapped on, a question's indented rows and a
// blank row inside a sentence included; menu items, prompts, the panel's
// rows and rules each alone.
import { VERDICT, paste, settle, typeKeys } from './harness.mjs';

// name, keys from the main menu.
const SCREENS = [
  ['main menu', ''],
  ['preface', '1'],
  ['diagnosis menu', '2'],
  ['a question', '2a'],
  ['between questions', '2a1'],
  ['verdict', VERDICT],
  ['knowledge', '3'],
  ['farewell', '4'],
];
// Windows where the reading view shows by itself: width, height, device
// scale (a zoomed-in window is a smaller one at a larger scale).
// A device scale is emulated by Chromium's automation alone.
const WINDOWS = [
  [390, 844, 1, 'a phone held upright'],
  [360, 640, 1, 'a small phone held upright'],
  [320, 200, 4, '1280x800 at 400 %', 'a device scale is emulated by Chromium\'s automation alone'],
];

// How every screen reads in the reading view: each part (a frame splits
// the screen into the text beside it and in it), each paragraph's text.
const PROMPTS = ['症状の程度が，｢はい｣の方は  -> 1', '｢いいえ｣の方は-> 0 を入力して下さい。'];
const KNOWLEDGE = [[
  '危険因子の知識',
  '--------------',
  '年を取ることはだれにも避けられません。前立腺も年齢とともに大きくなり、やがては日常生活にも差し支えます。医学の進歩で、肥大症の手術は安全で確実になりました。症状を和らげる対症療法の薬もあります。しかし、いつまでも薬ばかりに頼っていると副作用が心配になります。私のような老人ならまだしも、性生活のある若い人にとってインポテンツは悲劇でしょう。生薬や漢方薬、それにﾎﾟｰﾚﾝｴｷｽなどの薬には、ほとんど副作用がないとされますが、他の前立腺疾患の主な薬には動悸、頭痛、手足のしびれ、肝機能障害、性欲減退、乳房の女性化、発熱、むくみ、勃起力の低下、赤血球の減少、貧血、心不全、心筋梗塞、狭心症、うっ血性心不全、血栓塞栓症、脂質代謝異常、蛋白尿、立ちくらみ、起立性低血圧、めまい、抑うつ、下痢、涙目、よだれなどの副作用がある薬も多いのです。ただ、的を絞った新薬も開発されているので、医師の処方どおりに服用すれば安全と考えてよいでしょう。いずれにせよ、前立腺の病気を正しく理解して心穏やかに毎日を過ごし、手術と決まったらむしろ幸運と受け止める。それが、この病気との付き合い方でしょう。ただし、専門医には早めにかかってください。',
  '前立腺の病気を公表した人に、レーガン元米大統領、ドール上院議員、ミッテラン前仏大統領がいる。その前立腺癌の経過を見ると、顕性癌の骨への転移と余命とは微妙に関係しているように思う。 1996/03/05 所感',
  'ＭＥＮＵ戻りは z を入力',
]];
// name, keys from the main menu, the screen's parts and their paragraphs.
const PARAGRAPHS = [
  ['main menu', '', [
    [
      '前立腺肥大・癌の入・退院ステージの診断法',
      '1  まえがき',
      '2  前立腺肥大症か？，癌か？ の診断',
      '3  診断関連疾病の危険因子の知識',
      '4  終   了',
      '検索Ｎｏ．を入力して下さい。',
    ],
  ]],
  ['preface', '1', [
    [
      '前立腺肥大・癌の入・退院ステージの診断法',
      '三年前、前立腺肥大症の手術を二度受けました。泌尿器科の先生が術後経過を数か月ごとに診てくださいます。二月に血液検査の結果を聞くと、マーカー値は肥大でも癌でも出る範囲で、どちらとも読める数字でした。次の診察は八月に決まり、これまで三、四か月おきの検査が半年おきになりました。時間をかけて経過を見る方針です。以前わずらった胃潰瘍のほうは、もう治りました。高齢男性の前立腺には潜在癌の問題があるので、担当の先生は丁寧に診てくださり、私は大変うれしく思います。',
      '今回、私は推論プログラムを改訂しました。これは患者の入力から、入・退院のステージに応じて前立腺の肥大か癌かを推論して、その結果をグラフで並べて示すものです。これで、混在する二病の二者択一の推論が少し進みました。',
      '患者が書いたこの種のプログラムは、「診断」と名付けるより、むしろ「相談」と呼ぶべきものかもしれません。',
      'ﾘﾀｰﾝ･ｷｰ･ｲﾝ menu 戻り',
    ],
  ]],
  ['diagnosis menu', '2', [
    [
      '前立腺肥大症・前立腺癌の二者択一推論の診断',
      '==========================================',
      'a :  推論診断スタート',
      'b :  危険因子の知識',
      'z :     終    了( MENU 戻り )',
      '作業の該当英小文字を入力して下さい。',
      '入力は慎重に....',
    ],
  ]],
  ['knowledge', '3', KNOWLEDGE],
  ['knowledge from the diagnosis menu', '2b', KNOWLEDGE],
  ['farewell', '4', [
    [
      '自分のステージがA・B・Cのどれかは不明ですが、積極的にアフターケアを受けることが大切です。肥大でも癌でも早期発見・早期治療が肝心です。この3年間、闘病中の私を支えてくださった方々に心から感謝しております。',
      '皆さん、くれぐれもお体をお大事に! (^_^)',
    ],
  ]],
  ['question 1', '2a', [[
    '１．肥大症は前立腺の良性腫瘍です。あなたのは，良性腫瘍ですか？',
    ...PROMPTS,
  ]]],
  ['question 2', '2a' + '1\r'.repeat(1), [[
    '２．あなたの前立腺の腫瘍発生の部分は，外腺ですか？',
    ...PROMPTS,
  ]]],
  ['question 3', '2a' + '1\r'.repeat(2), [[
    '３．５０歳以上の男性に多く発症しますが，前立腺組織の肥大があっても，臨床症状を現すのは，その中ごく一部です。あなたのは一部でしたか？',
    ...PROMPTS,
  ]]],
  ['question 4', '2a' + '1\r'.repeat(3), [[
    '４．前立腺癌は男性ホルモン依存性のものといわれます｡あなたのもそうですか？',
    ...PROMPTS,
  ]]],
  ['question 5', '2a' + '1\r'.repeat(4), [[
    '５．肥大症は前立腺内腺の肥大です。あなたのもそうでしたか？',
    ...PROMPTS,
  ]]],
  ['question 6', '2a' + '1\r'.repeat(5), [[
    '６．症状は，会陰部の不快感や重圧感のみで，排尿障害は，比較的おそく起こります。進行すると，排尿障害，頻尿，腰痛や下肢痛，貧血，乏尿などを生じます。それらの症状に思い当りますか？',
    ...PROMPTS,
  ]]],
  ['question 7', '2a' + '1\r'.repeat(6), [[
    '７．症状は，すべて前立腺内腺の肥大による尿道の圧迫症状で，通常３つの病期に分けられるものです。その症状に思い当りますか？',
    ...PROMPTS,
  ]]],
  ['question 8', '2a' + '1\r'.repeat(7), [[
    '８．診断は，直腸内指診が重要です。表面不整の石のような硬度をもった前立腺を触知できます。しかし，初期は小結節状を呈しています。あなたの指診もそうでしたか？',
    ...PROMPTS,
  ]]],
  ['question 9', '2a' + '1\r'.repeat(8), [[
    '９．第１病期（前駆期）は，残尿の排尿困難，会陰部の重圧感と夜間頻尿などがあります。あなたも経験していまか？',
    ...PROMPTS,
  ]]],
  ['question 10', '2a' + '1\r'.repeat(9), [[
    '１０．尿道・膀胱造影，エコー，ＣＴなども有用ですが，確定診断は生検によらねばなりません。生検は実施されたましたか？',
    ...PROMPTS,
  ]]],
  ['question 11', '2a' + '1\r'.repeat(10), [[
    '１１．第２病期（不完全尿閉期）は，残尿の発生，腎機能障害が見られ，ときには尿閉も起こります。あなたも経験しましたか？',
    ...PROMPTS,
  ]]],
  ['question 12', '2a' + '1\r'.repeat(11), [[
    '１２．癌の転移があるときには，骨のＸ腺撮影や骨ｼﾝﾁｸﾞﾗﾌｨｰにて診断されます。実施されましたか？',
    ...PROMPTS,
  ]]],
  ['question 13', '2a' + '1\r'.repeat(12), [[
    '１３．第３病期（膀胱の拡張を伴う不完全尿閉期）は，残尿量の増加と夜間頻尿，腎機能障害が進み，尿毒症を起します。奇異性尿失禁をみるようになります。あなたも経験しましたか？',
    ...PROMPTS,
  ]]],
  ['question 14', '2a' + '1\r'.repeat(13), [[
    '１４．骨は増殖性（骨けい成性）の変化が見られ，ＲＩの集積像が認められることがあります。骨の検査をしましたか？',
    ...PROMPTS,
  ]]],
  ['question 15', '2a' + '1\r'.repeat(14), [[
    '１５．診断は，直腸診によって腫大した前立腺を触知したり，尿道・膀胱造影，エコーなどの検査もあります。いずれか検査されましたか？',
    ...PROMPTS,
  ]]],
  ['question 16', '2a' + '1\r'.repeat(15), [[
    '１６．血清酸ﾎｽﾌｧﾀｰｾﾞ値や，前立腺性酸ﾎｽﾌｧﾀｰｾﾞ値の上昇が見られます。それらの上昇がありましたか？',
    ...PROMPTS,
  ]]],
  ['question 17', '2a' + '1\r'.repeat(16), [[
    '１７．前立腺生検を施行して潜在性癌の発見につとめることも重要です。その生検を行いましたか？',
    ...PROMPTS,
  ]]],
  ['question 18', '2a' + '1\r'.repeat(17), [[
    '１８．治療には，抗男性ホルモン療法（去勢術と女性ホルモン剤投与）と前立腺全摘出術は行われます。いずれかを実施しましたか？',
    ...PROMPTS,
  ]]],
  ['question 19', '2a' + '1\r'.repeat(18), [[
    '１９．治療には，姑息的療法として，薬物療法，留置カテーテル法，ホルモン療法などありますが，根治的には手術以外に方法はないといわれます。その手術を実施しましたか？',
    ...PROMPTS,
  ]]],
  ['question 20', '2a' + '1\r'.repeat(19), [[
    '【最終質問】',
    '２０．手術療法には，径尿道的前立腺切除術，恥骨上前立腺摘出術，恥骨後前立腺摘出術，会陰式前立腺摘出術，レーザー焼去があります。また，前立腺凍結療法もあります。いずれかの手術をしましたか？',
    ...PROMPTS,
  ]]],
  ['between questions', '2a1', [
    [
      '次の質問．ﾘﾀｰﾝ･ｷｰ入力',
    ],
  ]],
  ['verdict', VERDICT, [
    [
      '前立腺肥大症か前立腺癌かの推論判定',
      '前立腺肥大症疑い＝ 8',
      '前立腺癌疑い    ＝ 6',
      '１． 前立腺肥大症＝1 から 11',
      'その可能性範囲。',
      '２． 前立腺癌    ＝1 から 9',
      'その可能性範囲。',
      'あなたの症状と病院の治療のステージの認識を正しく入力されていれば，上記にあげた結果の高い数値を示した方に可能性が高いと推論されます。',
      'しかし，患者の独断は禁物です。主治医先生の診察を信頼し，安心した健康管理・治療に努めましょう。',
    ],
    [
      '肥大化指数推定 73.0 %',
      '|***************----|-高い',
      '0%          50%       100%',
      '問題        やや      かなり',
      'なし        問題      問題',
      '癌化指数推定 67.0 %',
      '|---------|---------|-高い',
      '0*************%       100%',
      '問題        やや      かなり',
      'なし        問題      問題',
    ],
    [
      '危険因子の学習 => t  学習終了 => w MENU 戻り',
    ],
  ]],
  ['knowledge from the verdict', VERDICT + 't', KNOWLEDGE],
];

const FRAME = /[＊－｜]/g;
const squeeze = (s) => s.replace(/\s+/g, '');

// What the reading view shows: its text, the smallest font size in it, the
// page's width and whether it is the view on show.
function reading(page) {
  return page.evaluate(() => {
    const el = document.getElementById('reading');
    const sizes = [...el.querySelectorAll('p, span')].map((e) => parseFloat(getComputedStyle(e).fontSize));
    return {
      shown: el.checkVisibility() && !document.getElementById('screen').checkVisibility({ visibilityProperty: true }),
      text: el.innerText,
      least: Math.min(...sizes),
      pageWidth: document.documentElement.scrollWidth,
    };
  });
}

// Where the page is scrolled to, and the reading view's text.
const where = (page) => page.evaluate(() => ({ y: Math.round(window.scrollY), text: document.getElementById('reading').innerText }));

export default async function ({ test, check, open, browser, server, expected, engine }) {
  // Every character of the console's screen but the frames' is in the
  // reading view, no more, and each row's piece between frame pieces
  // reads unbroken there.
  function sameText(keys, text, where) {
    const want = expected(keys).rows;
    const got = squeeze(text);
    const have = [...got].sort().join('');
    const need = [...squeeze(want.join('').replace(FRAME, ' '))].sort().join('');
    check(have === need, `${where}: the characters differ from the console's\n  reading: ${got}\n  console: ${
      squeeze(want.join('\n').replace(FRAME, ' '))}`);
    for (const row of want) {
      for (const piece of row.split(FRAME).map(squeeze).filter(Boolean)) {
        check(got.includes(piece), `${where}: "${piece}" is not in the reading view in one piece:\n  ${got}`);
      }
    }
  }

  for (const [width, height, scale, what, only] of WINDOWS) {
    await test(`${what} (${width}x${height}): every screen whole in the reading view, 16 px or more, no sideways scroll`, async () => {
      for (const [name, keys] of SCREENS) {
        const page = scale === 1
          ? await open('?pause=0', { viewport: { width, height } })
          : await (async () => {
            const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
            const p = await context.newPage();
            p.close = () => context.close();
            await p.goto(`${server.origin}/index.html?pause=0`);
            return p;
          })();
        try {
          await settle(page);
          await typeKeys(page, keys);
          await settle(page);
          const r = await reading(page);
          check(r.shown, `${name}: the reading view does not show`);
          sameText(keys, r.text, name);
          check(r.least >= 16, `${name}: text of ${r.least} px`);
          check(r.pageWidth <= width, `${name}: the page is ${r.pageWidth} px wide`);
        } finally {
          await page.close();
        }
      }
    }, { not: only ? { firefox: only, webkit: only } : {} });
  }

  await test('every screen reads in the paragraphs its prose makes, and no other', async () => {
    const page = await open('?pause=0', { viewport: { width: 390, height: 844 } });
    const wrong = [];
    try {
      for (const [name, keys, want] of PARAGRAPHS) {
        await page.goto(`${server.origin}/index.html?pause=0`);
        await settle(page);
        if (keys) await paste(page, keys);
        await settle(page);
        const got = await page.evaluate(() => [...document.querySelectorAll('#reading .part')]
          .map((part) => [...part.querySelectorAll('p')].map((p) => p.textContent)));
        if (JSON.stringify(got) !== JSON.stringify(want)) {
          wrong.push(`${name}:\n  read:  ${JSON.stringify(got)}\n  wants: ${JSON.stringify(want)}`);
        }
      }
    } finally {
      await page.close();
    }
    check(wrong.length === 0, `paragraphs not as they must read:\n${wrong.join('\n')}`);
  });

  // A phone held upright, reading view on show.
  const upright = () => open('?pause=0', { viewport: { width: 390, height: 844 } });
  const toggle = async (page) => {
    await page.click('#view-toggle');
    await page.evaluate(() => document.activeElement.blur());
  };

  await test('at the verdict the scores are read before the panel beside them', async () => {
    const page = await upright();
    await settle(page);
    await typeKeys(page, VERDICT);
    await settle(page);
    const { text } = await where(page);
    const [scores, panel] = ['前立腺肥大症疑い', '肥大化指数推定'].map((s) => text.indexOf(s));
    check(scores >= 0 && panel >= 0 && scores < panel, `the scores at ${scores}, the panel at ${panel}:\n${text}`);
    await page.close();
  });

  // Scrolled down the verdict, then a key: a new screen is read from its
  // top, a wrong key (the same screen, a bell) leaves the view where it
  // was, whether or not the grid was shown on the way.
  const SCROLLS = [
    ['a new screen', 't', false, 0],
    ['a wrong key', 'x', false, 600],
    ['a wrong key after a detour through the grid', 'x', true, 600],
  ];
  for (const [what, key, detour, want] of SCROLLS) {
    await test(`scrolled down the verdict, ${what} leaves the view at ${want} px`, async () => {
      const page = await upright();
      await settle(page);
      if (detour) await toggle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      if (detour) await toggle(page);
      await page.evaluate(() => window.scrollTo(0, 600));
      check((await where(page)).y === 600, 'the verdict is not long enough to scroll');
      await typeKeys(page, key);
      await settle(page);
      await page.waitForTimeout(100);
      const { y } = await where(page);
      check(y === want, `the view at ${y} px`);
      await page.close();
    });
  }

  await test('shown again after screens changed while the grid showed, the view shows the screen of now', async () => {
    const page = await upright();
    await settle(page);
    await toggle(page);
    await typeKeys(page, '2');
    await settle(page);
    await toggle(page);
    const r = await reading(page);
    check(r.shown, 'the reading view does not show');
    sameText('2', r.text, 'the diagnosis menu');
    await page.close();
  });

  await test('a rule (one character repeated) fits the width, never wrapping', async () => {
    const page = await upright();
    await settle(page);
    await typeKeys(page, '2');
    await settle(page);
    const rules = await page.evaluate(() => [...document.querySelectorAll('#reading p')]
      .filter((p) => /^(.)\1{3,}$/.test(p.textContent.trim()))
      .map((p) => {
        const box = p.getBoundingClientRect();
        const line = parseFloat(getComputedStyle(p).lineHeight);
        return { text: p.textContent.trim(), lines: Math.round(box.height / line), right: box.right, width: innerWidth };
      }));
    check(rules.length > 0, 'no rule in the reading view of the diagnosis menu');
    for (const r of rules) check(r.lines === 1 && r.right <= r.width, `a rule of ${r.text.length} "${r.text[0]}": ${JSON.stringify(r)}`);
    await page.close();
  });

  await test('the reading view keeps the screen\'s colours at 4.5:1 or more, in both phases of the blink (verdict)', async () => {
    const page = await upright();
    const context = page;
    try {
      await settle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      const pairs = async () => page.evaluate(() => {
        const rgb = (c) => c.match(/[\d.]+/g).map(Number);
        const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
          .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
        const under = (el) => {
          for (let e = el; e; e = e.parentElement) {
            const c = rgb(getComputedStyle(e).backgroundColor);
            if (c.length < 4 || c[3] > 0) return c;
          }
          return [255, 255, 255];
        };
        return [...document.querySelectorAll('#reading span')].filter((s) => s.textContent.trim()).map((s) => {
          const [a, b] = [lum(rgb(getComputedStyle(s).color)), lum(under(s))].sort((x, y) => y - x);
          return { text: s.textContent, blink: s.classList.length > 0, ratio: (a + 0.05) / (b + 0.05) };
        });
      });
      for (const phase of ['on', 'off']) {
        await page.evaluate((off) => {
          document.body.classList.remove('blink-still');
          document.body.classList.toggle('blink-off', off);
        }, phase === 'off');
        for (const p of await pairs()) check(p.ratio >= 4.5, `blink ${phase}: "${p.text}" at ${p.ratio.toFixed(2)}:1`);
      }
    } finally {
      await context.close();
    }
  });

  await test('zoomed to 200 %, the screen\'s text is at least as large on the display as at 100 %', async () => {
    // The text's size in device pixels at the verdict: the grid's font, or
    // the reading view's smallest text, whichever shows.
    async function textSize(width, height, scale) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
      const page = await context.newPage();
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      await typeKeys(page, VERDICT);
      await settle(page);
      const size = await page.evaluate(() => {
        const view = document.querySelector('main').dataset.view;
        const el = document.getElementById(view === 'grid' ? 'screen' : 'reading');
        return Math.min(...[el, ...el.querySelectorAll('span')].map((e) => parseFloat(getComputedStyle(e).fontSize)));
      });
      await context.close();
      return size * scale;
    }
    const at100 = await textSize(1280, 800, 1);
    const at200 = await textSize(640, 400, 2);
    check(at200 >= at100, `${at200} device px at 200 %, ${at100} at 100 %`);
  }, { not: { firefox: 'a device scale is emulated by Chromium\'s automation alone', webkit: 'a device scale is emulated by Chromium\'s automation alone' } });

  await test('one tap shows the exact grid, another the reading view again, and the choice holds on reload', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    try {
      await page.goto(`${server.origin}/index.html?pause=0`);
      await settle(page);
      await typeKeys(page, '2a');
      await settle(page);
      const shows = () => page.evaluate(() => ({
        grid: document.getElementById('screen').checkVisibility({ visibilityProperty: true }),
        reading: document.getElementById('reading').checkVisibility(),
        label: document.getElementById('view-toggle').innerText,
      }));
      let s = await shows();
      check(!s.grid && s.reading, `at first: grid ${s.grid}, reading view ${s.reading}`);
      await page.tap('#view-toggle');
      s = await shows();
      check(s.grid && !s.reading, `after a tap: grid ${s.grid}, reading view ${s.reading}`);
      // In the browser's language, English (the table of texts in language.test.mjs has both).
      check(s.label === 'Large text', `the toggle reads "${s.label}" over the grid`);
      await page.reload();
      await settle(page);
      s = await shows();
      check(s.grid && !s.reading, `after a reload: grid ${s.grid}, reading view ${s.reading}`);
      await page.tap('#view-toggle');
      s = await shows();
      check(!s.grid && s.reading, `after another tap: grid ${s.grid}, reading view ${s.reading}`);
      check(s.label === 'Exact screen', `the toggle reads "${s.label}" over the reading view`);
      // The view drawn on a new screen after the switch.
      await typeKeys(page, '2a');
      await settle(page);
      sameText('2a', (await reading(page)).text, 'a question after switching back');
    } finally {
      await context.close();
    }
  }, { not: { firefox: 'its automation has no touch emulation', webkit: 'WebKitWebDriver has no touch emulation' } });
}
