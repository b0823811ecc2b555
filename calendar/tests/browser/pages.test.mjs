// Opens the generated pages of one group (DAYVANE_PAGE_GROUP) in headless Chromium with the
// browser's clock set, and checks what a person sees: today's highlight, the wrong-month alert,
// the message panels under the mouse, the colours and where each block stands in a window of
// the chosen resolution. One browser tab serves the whole group, loading each page anew for
// each check.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const folder = mkdtempSync(join(tmpdir(), 'dayvane-pages-'));
execFileSync(process.env.DAYVANE_MAKE_PAGES, [folder]);
const pages = JSON.parse(readFileSync(join(folder, 'pages.json'), 'utf8'))
  .filter((page) => page.group === process.env.DAYVANE_PAGE_GROUP);
assert.ok(pages.length > 0, `no pages in group ${process.env.DAYVANE_PAGE_GROUP}`);

// Chromium from Debian, kept off the network this machine does not have.
const launchOptions = {
  executablePath: process.env.DAYVANE_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
};

let browser;
let context;
let tab;
let alerts = [];
before(async () => {
  browser = await chromium.launch(launchOptions);
  context = await browser.newContext({ timezoneId: 'UTC' });
  tab = await context.newPage();
  tab.on('dialog', async (dialog) => {
    alerts.push(`${dialog.type()}: ${dialog.message()}`);
    await dialog.dismiss();
  });
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

const rgb = (hex) => `rgb(${[0, 2, 4].map((at) => parseInt(hex.slice(at, at + 2), 16)).join(', ')})`;
const daysIn = (page) => new Date(Date.UTC(page.year, page.month, 0)).getUTCDate();

// Opens a page in a window of its resolution with the clock at noon (UTC) on the given date,
// and notes the alerts it raises. The page's script runs while it loads, so every alert it
// raises has been answered once the page has loaded.
async function open(page, { year = page.year, month = page.month, day = 1 } = {}) {
  await context.clock.setFixedTime(new Date(Date.UTC(year, month - 1, day, 12)));
  await tab.setViewportSize({ width: page.width, height: page.height });
  await tab.goto('about:blank');
  alerts = [];
  await tab.goto(pathToFileURL(join(folder, page.file)).href, { waitUntil: 'load' });
  return { tab, alerts, close: async () => {} };
}

const colorOf = (tab, id) =>
  tab.$eval(`#${id}`, (element) => getComputedStyle(element).color);
const displayOf = (tab, id) =>
  tab.$eval(`#${id}`, (element) => getComputedStyle(element).display);

for (const page of pages) {
  describe(page.name, () => {
    test('highlights today in its own month, in any year, on an ordinary and on the last day',
      async () => {
        for (const day of [15, daysIn(page)]) {
          const { tab, alerts, close } = await open(page, { year: 2031, day });
          assert.deepEqual(alerts, []);
          assert.equal(await colorOf(tab, `d${day}`), rgb(page.messageColor), `day ${day}`);
          const other = page.cells.find((cell) => cell.day !== day && cell.column !== 1);
          assert.equal(await colorOf(tab, `d${other.day}`), rgb(page.dateColor));
          await close();
        }
      });

    test('opened in another month, alerts exactly once when the page loads', async () => {
      const { alerts, close } = await open(page, { month: page.month % 12 + 1, day: 3 });
      assert.deepEqual(alerts, ['alert: Incorrect Month for Calender !']);
      await close();
    });

    test('renders in quirks mode with the colours written without a number sign', async () => {
      const { tab, close } = await open(page);
      assert.equal(await tab.evaluate(() => document.compatMode), 'BackCompat');
      assert.equal(await colorOf(tab, 'Month'), rgb(page.standardColor));
      assert.equal(await colorOf(tab, 'Sunday'), rgb(page.standardColor));
      assert.equal(await colorOf(tab, 'messagebox'), rgb(page.messageColor));
      const sunday = page.cells.find((cell) => cell.column === 1 && cell.day !== 1);
      assert.equal(await colorOf(tab, `d${sunday.day}`), rgb(page.standardColor));
      await close();
    });

    test('places every day at its percent position of the window', async () => {
      const { tab, close } = await open(page);
      assert.equal(page.cells.length, daysIn(page));
      const boxes = await tab.evaluate((days) => days.map((day) => {
        const { left, top } = document.getElementById(`d${day}`).getBoundingClientRect();
        return { left, top };
      }), page.cells.map((cell) => cell.day));
      for (const [at, cell] of page.cells.entries()) {
        const box = boxes[at];
        assert.ok(Math.abs(box.left - page.width * cell.left / 100) <= 1,
          `day ${cell.day} left ${box.left}, layout ${cell.left}%`);
        assert.ok(Math.abs(box.top - page.height * cell.top / 100) <= 1,
          `day ${cell.day} top ${box.top}, layout ${cell.top}%`);
      }
      await close();
    });

    test('shows a day\'s message while the mouse rests on it', async () => {
      const { tab, close } = await open(page, { day: 2 });
      const shown = page.messageDays.filter((day) => day <= daysIn(page));
      assert.ok(shown.length > 0);
      for (const day of shown) {
        assert.equal(await displayOf(tab, `s${day}`), 'none');
        await tab.hover(`#d${day}`);
        assert.equal(await displayOf(tab, 'messagebox'), 'none', `day ${day}`);
        assert.equal(await displayOf(tab, `s${day}`), 'block', `day ${day}`);
        await tab.mouse.move(page.width - 1, page.height - 1);
        assert.equal(await displayOf(tab, `s${day}`), 'none', `day ${day}`);
        assert.equal(await displayOf(tab, 'messagebox'), 'block', `day ${day}`);
      }
      await close();
    });

    test('keeps markup and quotes of a message, and the 31st\'s panel even without a cell',
      async () => {
        const { tab, close } = await open(page);
        assert.equal(await tab.$eval('#s5 b', (element) => element.textContent), 'Bold');
        assert.equal(await tab.$eval('#s5', (element) => element.textContent),
          'Bold and "quoted"');
        assert.equal(await tab.$eval('#s31', (element) => element.textContent), 'Pay rent');
        assert.equal(await tab.$('#d31') !== null, daysIn(page) === 31);
        await close();
      });

    if (page.lateText) {
      test('reads text outside ASCII as written, however late in the page it comes', async () => {
        const { tab, close } = await open(page);
        const text = await tab.$eval('#s20', (element) => element.textContent);
        assert.ok(text.endsWith(page.lateText), `ends with ${JSON.stringify(text.slice(-12))}`);
        await close();
      });
    }
  });
}
