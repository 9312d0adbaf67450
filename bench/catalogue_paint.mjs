// How soon a catalogue's index shows in headless Chromium: the first contentful paint, the
// moment its cards are in the page, and the load of its data, each the median of five loads
// from the disk, beside the same for a yardstick site (a catalogue of one design, say) in the
// same run.
//
//   node bench/catalogue_paint.mjs SITE YARDSTICK-SITE
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../web/package.json'));
const { chromium } = require('playwright-core');
const executablePath = process.env.DGN_CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

const browser = await chromium.launch({
  executablePath,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});

async function measure(site) {
  const runs = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
    await page.waitForSelector('.card img');
    runs.push(await page.evaluate(() => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      const data = performance.getEntriesByType('resource').find((r) => r.name.endsWith('/catalogue.js'));
      return { paint: paint ? paint.startTime : NaN, cards: performance.now(),
               designs: window.DGN_CATALOGUE.designs.length, data: data ? data.duration : NaN };
    }));
    await context.close();
  }
  const median = (key) => runs.map((r) => r[key]).sort((a, b) => a - b)[2];
  return { designs: runs[0].designs, paint: median('paint'), cards: median('cards'),
           data: median('data'), bytes: statSync(path.join(site, 'catalogue.js')).size };
}

const [site, yardstick] = process.argv.slice(2);
const measured = await measure(site);
const base = await measure(yardstick);
await browser.close();
const row = (name, m) => console.log(name.padEnd(10) + String(m.designs).padStart(7) + ' designs  ' +
  (m.bytes / 1024).toFixed(0).padStart(6) + ' KiB catalogue.js  first paint ' + m.paint.toFixed(0).padStart(5) +
  ' ms  cards ' + m.cards.toFixed(0).padStart(5) + ' ms');
row('site', measured);
row('yardstick', base);
console.log('ratio     first paint ' + (measured.paint / base.paint).toFixed(2) + 'x, cards ' +
  (measured.cards / base.cards).toFixed(2) + 'x');
