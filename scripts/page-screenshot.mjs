// Takes the README's picture of a generated page as Chromium renders it: February 2015 at the
// top left, on the 14th, with the mouse resting on the 14th so that its message shows.
// Usage: node scripts/page-screenshot.mjs <make_pages program> <png file>
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [makePages, output] = process.argv.slice(2);
const folder = mkdtempSync(join(tmpdir(), 'dayvane-screenshot-'));
try {
  execFileSync(makePages, [folder]);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 },
    timezoneId: 'UTC' });
  const page = await context.newPage();
  await page.clock.setFixedTime(new Date(Date.UTC(2015, 1, 14, 12)));
  await page.goto(pathToFileURL(join(folder, 'top-left.html')).href);
  await page.hover('#d14');
  await page.screenshot({ path: output });
  await browser.close();
} finally {
  rmSync(folder, { recursive: true, force: true });
}
