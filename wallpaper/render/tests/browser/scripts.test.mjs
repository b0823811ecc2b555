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

const scripts = JSON.parse(execFileSync(process.env.DAYVANE_PRINT_PAGE_SCRIPTS, { encoding: 'utf8' }));

const launchOptions = {
  executablePath: process.env.DAYVANE_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
};

const folder = mkdtempSync(join(tmpdir(), 'dayvane-scripts-'));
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
async function open(html, { width = 800, height = 600, first = [] } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, timezoneId: 'UTC' });
  const tab = await context.newPage();
  for (const script of first) {
    await tab.addInitScript({ content: script });
  }
  const file = join(folder, `page-${++pages}.html`);
  writeFileSync(file, html);
  await tab.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  return { tab, close: () => context.close() };
}

// The 14th with a message panel shown while the mouse rests on it, as Dayvane's pages have it.
const page = (message, { color = '#00ff00' } = {}) => `<html><body style="margin:0">
<div id="d14" style="position:absolute;left:10px;top:10px;color:${color}"
  onmouseover="document.getElementById('s14').style.display='block'">14</div>
<div id="s14" style="position:absolute;left:100px;top:40px;width:200px;display:none;color:${color}">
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
    assert.deepEqual(read, { today: [2027, 1, 14], hour: 12, other: 2020, text: true });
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
    assert.equal(await tab.$eval('#s14', (panel) => getComputedStyle(panel).display), 'block');
    assert.equal(await tab.$('#dayvane-marker'), null);
    await close();
  });

  test('ends a message longer than the screen with a count of the lines left out', async () => {
    const lines = Array.from({ length: 40 }, (_, n) => `Meeting ${n + 1}`).join('<br>');
    const { tab, close } = await open(page(lines), { height: 300, first: [scripts.clock] });
    const more = await tab.evaluate(scripts.finishMessageOnly);
    const shown = await tab.$eval('#s14 center', (text) => {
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
    const html = await tab.$eval('#s14 center', (text) => text.innerHTML);
    assert.match(html, new RegExp(`Meeting ${40 - (more - 5)}<br>\\+${more} more<br>$`));
    await close();
  });

  test('leaves today\'s message hidden where it is not asked for', async () => {
    const { tab, close } = await open(page('Dentist'), { first: [scripts.clock] });
    assert.equal(await tab.evaluate(scripts.finishOutlineOnly), 0);
    assert.equal(await tab.$eval('#s14', (panel) => getComputedStyle(panel).display), 'none');
    await close();
  });
});

describe('the outline', () => {
  const outlineOf = (tab) => tab.$eval('#d14', (day) => getComputedStyle(day).textShadow);

  for (const [color, shade] of [['#00ff00', 'rgb(0, 0, 0)'], ['#000080', 'rgb(255, 255, 255)'],
    ['#ffffff', 'rgb(0, 0, 0)'], ['#000000', 'rgb(255, 255, 255)']]) {
    test(`rings text of ${color} in the shade further from it`, async () => {
      const { tab, close } = await open(page('Dentist', { color }), { first: [scripts.clock] });
      await tab.evaluate(scripts.finish);
      const outline = await outlineOf(tab);
      assert.equal(outline.split(shade).length - 1, 24, outline);
      await close();
    });
  }

  test('is not drawn where it is not asked for', async () => {
    const { tab, close } = await open(page('Dentist'), { first: [scripts.clock] });
    await tab.evaluate(scripts.finishMessageOnly);
    assert.equal(await outlineOf(tab), 'none');
    await close();
  });
});
