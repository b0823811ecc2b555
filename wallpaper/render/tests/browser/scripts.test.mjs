// The scripts the companion gives a page before it takes its picture, run in Chromium on small
// pages shaped like Dayvane's: the page's clock, the render's mark, today's message shown and
// fitted, and the outline that keeps every text readable.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const folder = mkdtempSync(join(tmpdir(), 'dayvane-scripts-'));
// The scripts as the render composes them, and real pages over three photos beside them.
const scripts = JSON.parse(execFileSync(process.env.DAYVANE_PAGE_SCRIPTS_FIXTURE, [folder],
  { encoding: 'utf8' }));

// The render's engine lets a local page read local files, its background picture among them.
const launchOptions = {
  executablePath: process.env.DAYVANE_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run',
    '--allow-file-access-from-files'],
};

let pages = 0;
let browser;
before(async () => {
  browser = await chromium.launch(launchOptions);
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

// A tab of the given size showing `html` from a file, as the render loads a page, with the
// scripts given run at the document's creation, before the page's own.
async function open(html, { width = 800, height = 600, first = [], search = '' } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, timezoneId: 'UTC' });
  const tab = await context.newPage();
  for (const script of first) {
    await tab.addInitScript({ content: script });
  }
  const file = join(folder, `page-${++pages}.html`);
  writeFileSync(file, html);
  await tab.goto(pathToFileURL(file).href + search, { waitUntil: 'load' });
  return { tab, close: () => context.close() };
}

// The pixels of a screenshot, read in the page: given to the tabs that measure their pictures.
const screenshotPixels = `window.screenshotPixels = async (png) => {
  const image = new Image();
  image.src = 'data:image/png;base64,' + png;
  await image.decode();
  const canvas = document.createElement('canvas');
  [canvas.width, canvas.height] = [image.naturalWidth, image.naturalHeight];
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  return context.getImageData(0, 0, canvas.width, canvas.height);
};`;

// A tab of that size and scale on one of the real pages over a photo, with the page's clock and
// the render's mark as the render gives them, and the reading of its screenshots.
async function openPhotoPage(file, width, height, scale) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale,
    timezoneId: 'UTC' });
  const tab = await context.newPage();
  for (const script of [scripts.clock, scripts.marker, screenshotPixels]) {
    await tab.addInitScript({ content: script });
  }
  await tab.goto(pathToFileURL(join(folder, file)).href, { waitUntil: 'load' });
  return { context, tab };
}

// The 15th with a message panel shown while the mouse rests on it, as Dayvane's pages have it.
const page = (message, { color = '#00ff00' } = {}) => `<html><body style="margin:0">
<div id="d15" style="position:absolute;left:10px;top:10px;color:${color}"
  onmouseover="document.getElementById('s15').style.display='block'">15</div>
<div id="s15" style="position:absolute;left:100px;top:40px;width:200px;display:none;color:${color}">
<center>${message}</center></div>
<div id="dayvane-marker"></div></body></html>`;

describe('the page clock', () => {
  test('reads noon of the day asked for and leaves other dates alone', async () => {
    const { tab, close } = await open('<html><body></body></html>', { first: [scripts.clock] });
    const read = await tab.evaluate(() => ({
      today: [new Date().getFullYear(), new Date().getMonth(), new Date().getDate()],
      hour: new Date(Date.now()).getHours(),
      other: new Date(2020, 0, 1).getFullYear(),
      text: Date().includes('2027'),
    }));
    assert.deepEqual(read, { today: [2027, 2, 15], hour: 12, other: 2020, text: true });
    await close();
  });
});

describe('the render mark', () => {
  test('covers the top left pixel above the page, added before the page has a body', async () => {
    const { tab, close } = await open(
      '<html><body style="margin:0"><div style="position:absolute;left:0;top:0;width:9px;' +
      'height:9px;z-index:99;background:#123456"></div></body></html>', { first: [scripts.marker] });
    const mark = await tab.evaluate(() => {
      const marker = document.getElementById('dayvane-marker');
      const { left, top, width, height } = marker.getBoundingClientRect();
      return {
        color: getComputedStyle(marker).backgroundColor,
        box: [left, top, width, height],
        top: document.elementFromPoint(0, 0) === marker,
        parent: marker.parentElement === document.documentElement,
      };
    });
    assert.deepEqual(mark, { color: 'rgb(1, 254, 3)', box: [0, 0, 1, 1], top: true, parent: true });
    await close();
  });
});

describe('the finished picture', () => {
  test('shows today\'s message, takes the mark away and says nothing was left out', async () => {
    const { tab, close } = await open(page('Dentist'), { first: [scripts.clock] });
    const more = await tab.evaluate(scripts.finishMessageOnly);
    assert.equal(more, 0);
    assert.equal(await tab.$eval('#s15', (panel) => getComputedStyle(panel).display), 'block');
    assert.equal(await tab.$('#dayvane-marker'), null);
    await close();
  });

  test('ends a message longer than the screen with a count of the lines left out', async () => {
    const lines = Array.from({ length: 40 }, (_, n) => `Meeting ${n + 1}`).join('<br>');
    const { tab, close } = await open(page(lines), { height: 300, first: [scripts.clock] });
    const more = await tab.evaluate(scripts.finishMessageOnly);
    const shown = await tab.$eval('#s15 center', (text) => {
      const range = document.createRange();
      range.selectNodeContents(text);
      return { html: text.innerHTML, bottom: range.getBoundingClientRect().bottom };
    });
    assert.ok(more > 0);
    assert.ok(shown.bottom <= 300, `ends at ${shown.bottom}`);
    assert.match(shown.html, new RegExp(`Meeting ${40 - more}<br>\\+${more} more<br>$`));
    await close();
  });

  test('adds the lines it leaves out to a count the message already ends with', async () => {
    const lines = Array.from({ length: 40 }, (_, n) => `Meeting ${n + 1}`).join('<br>');
    const { tab, close } = await open(page(`${lines}<br>+5 more`), { height: 300,
      first: [scripts.clock] });
    const more = await tab.evaluate(scripts.finishMessageOnly);
    const html = await tab.$eval('#s15 center', (text) => text.innerHTML);
    assert.match(html, new RegExp(`Meeting ${40 - (more - 5)}<br>\\+${more} more<br>$`));
    await close();
  });

  test('leaves today\'s message hidden where it is not asked for', async () => {
    const { tab, close } = await open(page('Dentist'), { first: [scripts.clock] });
    assert.equal(await tab.evaluate(scripts.finishReadableOnly), 0);
    assert.equal(await tab.$eval('#s15', (panel) => getComputedStyle(panel).display), 'none');
    await close();
  });
});

describe('the marks of the days with events', () => {
  // Where each day's number and each mark lie, and every element's box, in CSS pixels.
  const layout = (tab) => tab.evaluate(() => {
    const boxOf = (rect) => [rect.left, rect.top, rect.right, rect.bottom];
    const numbers = {};
    for (let day = 1; day <= 31; ++day) {
      const cell = document.getElementById(`d${day}`);
      const range = document.createRange();
      range.selectNodeContents(cell);
      numbers[day] = { box: boxOf(range.getBoundingClientRect()), colour: getComputedStyle(cell).color };
    }
    const marks = [...document.querySelectorAll('.dayvane-mark')].map((mark) => ({
      day: Number(mark.dataset.day),
      box: boxOf(mark.getBoundingClientRect()),
      colour: getComputedStyle(mark).backgroundColor,
    }));
    const elements = [...document.querySelectorAll('[id]')]
      .filter((element) => element.id !== 'dayvane-marker')
      .map((element) => `${element.id} ${boxOf(element.getBoundingClientRect()).join(',')}`);
    return { numbers, marks, elements };
  });

  // Of the calendar's part of the picture: the pixels that the marks draw, and how many of them
  // lie on or next to a glyph of any text.
  const inkAndMarks = async (tab, width, height, scale) => {
    const clip = { x: 0, y: 0, width: Math.round(width * 0.6), height: Math.round(height * 0.6) };
    const hideMarks = await tab.addStyleTag({ content: '.dayvane-mark { visibility: hidden !important; }' });
    const texts = await tab.screenshot({ clip });
    const hideTexts = await tab.addStyleTag({ content: '* { color: transparent !important; }' });
    const bare = await tab.screenshot({ clip });
    await hideMarks.evaluate((style) => style.remove());
    const marks = await tab.screenshot({ clip });
    await hideTexts.evaluate((style) => style.remove());
    return tab.evaluate(async ({ texts, bare, marks, scale }) => {
      const [t, b, m] = await Promise.all([texts, bare, marks].map(window.screenshotPixels));
      const differs = (a, i) => Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c]))) > 24;
      const { width, height } = b;
      const glyph = new Uint8Array(width * height);
      for (let at = 0; at < width * height; ++at) {
        glyph[at] = differs(t, at * 4) ? 1 : 0;
      }
      let drawn = 0;
      let touching = 0;
      const reach = Math.max(1, Math.round(scale));
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          if (!differs(m, (y * width + x) * 4)) continue;
          ++drawn;
          let near = false;
          for (let dy = -reach; dy <= reach && !near; ++dy) {
            for (let dx = -reach; dx <= reach && !near; ++dx) {
              const [nx, ny] = [x + dx, y + dy];
              near = nx >= 0 && ny >= 0 && nx < width && ny < height && glyph[ny * width + nx] === 1;
            }
          }
          touching += near ? 1 : 0;
        }
      }
      return { drawn, touching };
    }, { texts: texts.toString('base64'), bare: bare.toString('base64'), marks: marks.toString('base64'), scale });
  };

  const marked = [1, 7, 15, 22, 31];
  for (const [width, height, scale] of [[800, 600, 1], [800, 600, 2], [1920, 1080, 1],
    [3840, 2160, 1], [3840, 2160, 2], [7680, 4320, 1]]) {
    test(`beneath each marked day's number alone, in its colour, clear of every glyph, at ${width}x${height} ${scale}x`, async () => {
      const { context, tab } = await openPhotoPage('page-dark.html', width, height, scale);
      const before = await layout(tab);
      assert.equal(await tab.evaluate(scripts.finishMarksOnly), 0);
      const after = await layout(tab);
      const pixels = await inkAndMarks(tab, width, height, scale);
      await context.close();

      // Nothing of the page moved, and a mark for each marked day alone.
      assert.deepEqual(after.elements, before.elements);
      assert.deepEqual(after.marks.map((mark) => mark.day), marked);
      for (const mark of after.marks) {
        const [left, top, right, bottom] = mark.box;
        // The number it belongs to is the nearest above it, across its width, and the mark
        // takes that number's colour (today's blue on the 15th).
        const above = Object.entries(after.numbers)
          .filter(([, number]) => number.box[0] < right && number.box[2] > left &&
            (number.box[1] + number.box[3]) / 2 < top)
          .sort(([, a], [, b]) => (top - a.box[3]) - (top - b.box[3]));
        assert.equal(Number(above[0][0]), mark.day, `the mark of ${mark.day} lies beneath ${above[0][0]}`);
        assert.equal(mark.colour, after.numbers[mark.day].colour);
        assert.ok(bottom - top >= 1 / scale && right - left >= 8, `the mark of ${mark.day} is ${right - left}x${bottom - top}`);
      }
      assert.equal(after.numbers[15].colour, 'rgb(0, 0, 255)');
      // Drawn, and nowhere on or next to the glyph of a number or any other text.
      assert.ok(pixels.drawn >= marked.length * 8 * scale * scale, `the marks drew ${pixels.drawn} pixels`);
      assert.equal(pixels.touching, 0);
    });
  }

  test('on the live page, the days its address lists, whatever else it holds', async () => {
    const { tab, close } = await open(page('Dentist'), {
      first: [scripts.clock, scripts.liveFromAddress],
      search: '?cover=0&today=0&readable=0&marks=15,x,,0',
    });
    await tab.waitForFunction(() => document.querySelector('.dayvane-mark'));
    assert.equal(await tab.$$eval('.dayvane-mark', (marks) => marks.length), 1);
    await close();
  });

  test('none where no day has events, and none left from an earlier finish', async () => {
    const { tab, close } = await open(page('Dentist'), { first: [scripts.clock] });
    await tab.evaluate(scripts.finishMessageOnly);
    assert.equal(await tab.$$eval('.dayvane-mark', (marks) => marks.length), 0);
    await close();
  });
});

describe('every text readable over the picture', () => {
  // Each text of the page by kind, its colour and where its lines are, in device pixels.
  const targets = (tab, scale) => tab.evaluate((scale) => {
    const found = [];
    const kind = (element, line) => {
      const id = element.closest('[id]')?.id ?? '';
      if (id === 'Month') return 'title';
      if (/day$/.test(id)) return 'weekday';
      if (id === 'd15') return 'today';
      if (/^d\d+$/.test(id)) return 'day';
      if (id === 's15') return line === 0 ? 'message' : 'event';
      return null;
    };
    const lines = new Map();
    for (const mark of document.querySelectorAll('.dayvane-mark')) {
      const box = mark.getBoundingClientRect();
      found.push({
        kind: 'mark',
        text: `the mark beneath ${mark.dataset.day ?? '?'}`,
        colour: getComputedStyle(mark).backgroundColor.match(/\d+/g).slice(0, 3).map(Number),
        box: [box.left, box.top, box.right, box.bottom].map((edge) => Math.round(edge * scale)),
      });
    }
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.data.trim() || getComputedStyle(node.parentElement).visibility !== 'visible') continue;
      const holder = node.parentElement.closest('[id]');
      const line = lines.get(holder) ?? 0;
      lines.set(holder, line + 1);
      const range = document.createRange();
      range.selectNodeContents(node);
      const box = range.getBoundingClientRect();
      const what = kind(node.parentElement, line);
      if (!what || box.width === 0 || getComputedStyle(holder).display === 'none') continue;
      found.push({
        kind: what,
        text: node.data.trim(),
        colour: getComputedStyle(node.parentElement).color.match(/\d+/g).slice(0, 3).map(Number),
        box: [box.left, box.top, box.right, box.bottom].map((edge) => Math.round(edge * scale)),
      });
    }
    return found;
  }, scale);

  // For each text: how many pixels its glyphs changed, the share of them nearer its own colour
  // than to what is behind it, and
  // the lowest contrast of its colour against the pixels within three of its glyphs.
  const measure = (tab, shown, bare, texts, scale) => tab.evaluate(async ({ shown, bare, texts, scale }) => {
    const [a, b] = await Promise.all([shown, bare].map(window.screenshotPixels));
    const linear = (c) => (c /= 255) <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    const luminance = (r, g, bl) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(bl);
    const reach = 3 * scale;
    return texts.map(({ kind, text, colour, box }) => {
      const [left, top, right, bottom] = [box[0] - reach, box[1] - reach, box[2] + reach, box[3] + reach]
        .map((edge, n) => Math.max(0, Math.min(n % 2 ? a.height - 1 : a.width - 1, edge)));
      const at = (x, y) => (y * a.width + x) * 4;
      const ink = new Set();
      let own = 0;
      for (let y = top; y <= bottom; ++y) {
        for (let x = left; x <= right; ++x) {
          const i = at(x, y);
          const changed = Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c])));
          if (changed <= 24) continue;
          ink.add(i);
          // Nearer its colour than what lies behind: drawn by the glyph more than by anything else.
          const toColour = Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - colour[c])));
          if (toColour < changed) ++own;
        }
      }
      const text_ = luminance(...colour);
      let lowest = Infinity;
      for (let y = top; y <= bottom; ++y) {
        for (let x = left; x <= right; ++x) {
          const i = at(x, y);
          if (ink.has(i)) continue;
          let near = false;
          for (let dy = -reach; dy <= reach && !near; ++dy) {
            for (let dx = -reach; dx <= reach && !near; ++dx) {
              near = ink.has(at(Math.min(a.width - 1, Math.max(0, x + dx)), Math.min(a.height - 1, Math.max(0, y + dy))));
            }
          }
          if (!near) continue;
          const behind = luminance(b.data[i], b.data[i + 1], b.data[i + 2]);
          lowest = Math.min(lowest, (Math.max(text_, behind) + 0.05) / (Math.min(text_, behind) + 0.05));
        }
      }
      return { kind, text, ink: ink.size, own: ink.size ? own / ink.size : 0, lowest };
    });
  }, { shown: shown.toString('base64'), bare: bare.toString('base64'), texts, scale });

  for (const photo of ['light', 'dark', 'busy']) {
    for (const scale of [1, 2]) {
      test(`over a ${photo} photo at ${scale}x, in each text's and mark's own colour at 4.5:1 or better`, async () => {
        const { context, tab } = await openPhotoPage(`page-${photo}.html`, 1366, 768, scale);
        assert.equal(await tab.evaluate(scripts.finishWithMarks), 0);
        const texts = await targets(tab, scale);
        const shown = await tab.screenshot();
        await tab.addStyleTag({ content: '* { color: transparent !important; } ' +
          '.dayvane-mark { background: transparent !important; }' });
        const bare = await tab.screenshot();
        const measured = await measure(tab, shown, bare, texts, scale);
        await context.close();

        const kinds = new Set(measured.map((text) => text.kind));
        assert.deepEqual([...kinds].sort(),
          ['day', 'event', 'mark', 'message', 'title', 'today', 'weekday']);
        assert.equal(measured.filter((text) => text.kind === 'mark').length, 8);
        for (const text of measured) {
          const what = `${text.kind} "${text.text}"`;
          assert.ok(text.ink >= 8 * scale * scale, `${what} drew ${text.ink} pixels`);
          assert.ok(text.own >= 0.5, `${what}: ${Math.round(text.own * 100)}% in its own colour`);
          assert.ok(text.lowest >= 4.5, `${what} stands at ${text.lowest.toFixed(2)}:1`);
        }
      });
    }
  }

  test('leaves the picture as the page draws it where it is not asked for', async () => {
    const { tab, close } = await open(page('Dentist'), { first: [scripts.clock] });
    await tab.evaluate(scripts.finishMessageOnly);
    assert.equal(await tab.$$eval('.dayvane-readable', (panels) => panels.length), 0);
    await close();
  });
});
