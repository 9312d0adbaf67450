// Opens a catalogue site in headless Chromium, as a visitor opens it from the disk, and checks
// what a visitor relies on. Driven by playwright-core (web/package.json) against the system's
// Chromium: chromium on PATH, or the file named by DGN_CHROMIUM.
//
//   node tests/browser/check_site.mjs SITE EXPECTATIONS.json [SCREENSHOTS-FOLDER]
//
// EXPECTATIONS: {"filter": word, "filtered": [names the filter leaves],
//                "search": word, "searched": [names of the designs holding it],
//                "words": [{"query": words, "searched": [names of the designs holding them]}],
//                "hostile": a design's name that is markup, "hostileText": a text that is markup,
//                "hostileFailed": the name, markup too, of a design that did not convert,
//                "zoomable": name of a design with at least three zoom levels}
// Prints one line a check; exits 0 when all pass, 1 when any fails, 77 when no Chromium is
// found (the caller skips).
import { createRequire } from 'node:module';
import { existsSync, readFileSync, cpSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL, fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../web/package.json'));

function findChromium() {
  if (process.env.DGN_CHROMIUM) return process.env.DGN_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch { /* not this one */ }
  }
  return null;
}

const [site, expectationsFile, shots] = process.argv.slice(2);
const expect = JSON.parse(readFileSync(expectationsFile, 'utf8'));
const executablePath = findChromium();
if (!executablePath || !existsSync(executablePath)) {
  console.log('skip: no Chromium found (install chromium, or name it in DGN_CHROMIUM)');
  process.exit(77);
}
const { chromium } = require('playwright-core');

let failures = 0;
function check(ok, what, detail) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what + (ok || detail === undefined ? '' : ': ' + detail));
  if (!ok) failures += 1;
}

const browser = await chromium.launch({
  executablePath,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});

// A page that records its console errors, its uncaught errors, any dialog (a script of a
// design's text run) and every file it loaded.
async function open(url, viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage({ viewport });
  const record = { errors: [], dialogs: [], loaded: [] };
  page.on('console', (m) => { if (m.type() === 'error') record.errors.push(m.text()); });
  page.on('pageerror', (e) => record.errors.push(e.message));
  page.on('dialog', (d) => { record.dialogs.push(d.message()); d.dismiss(); });
  page.on('requestfinished', (r) => record.loaded.push(decodeURIComponent(r.url())));
  page.on('requestfailed', (r) => record.errors.push('failed to load ' + r.url()));
  page.on('response', (r) => { if (r.status() >= 400) record.errors.push(r.status() + ' for ' + r.url()); });
  await page.goto(url);
  return { page, record };
}

const cardNames = (page) =>
  page.$$eval('.card .name', (names) => names.map((n) => n.textContent).sort());

async function typeInto(page, selector, text) {
  await page.fill(selector, text);
  await page.waitForTimeout(400);  // the page narrows 120 ms after the last key
}

const indexUrl = pathToFileURL(path.join(site, 'index.html')).href;

// The index.
{
  const { page, record } = await open(indexUrl);
  await page.waitForSelector('.card');
  const catalogue = await page.evaluate(() => window.DGN_CATALOGUE.designs);
  const names = await cardNames(page);
  check(names.length === catalogue.length, 'a card for every design',
        names.length + ' cards for ' + catalogue.length + ' designs');
  const sorted = catalogue.map((d) => d.path);
  check(JSON.stringify(sorted) === JSON.stringify([...sorted].sort()), 'the cards sorted by path');

  // Every thumbnail decodes: those on the cards, and each design's one loaded on its own.
  const thumbnails = await page.evaluate(async () => {
    const results = [];
    for (const img of document.querySelectorAll('.card img')) {
      try { await img.decode(); results.push(img.naturalWidth > 0 ? '' : img.src); }
      catch { results.push(img.src); }
    }
    return results;
  });
  const broken = thumbnails.filter((t) => t);
  check(thumbnails.length === catalogue.filter((d) => d.ok && d.thumbnail).length && broken.length === 0,
        'every thumbnail decodes', thumbnails.length + ' thumbnails, broken: ' + broken.join(' '));

  // Each card lists its design's levels with their objects, in one line.
  const levelLines = await page.$$eval('.card .levels', (lines) => lines.map((l) => l.textContent));
  check(levelLines.includes('1 level: 1 (5)') &&
        levelLines.every((l) => /^\d+ levels?: \d+ \(\d+\)(, \d+ \(\d+\))*$/.test(l)),
        'the cards list their levels with the objects on each', JSON.stringify(levelLines));

  for (const name of [expect.hostile, expect.hostileFailed]) {
    const shown = await page.evaluate((name) =>
      [...document.querySelectorAll('.card .name')].some((n) => n.textContent === name), name);
    check(shown, 'a name that is markup shows as its text: ' + name);
  }
  check(await page.$('img[src="x"], img[src="y"]') === null, 'no element made of a name or a text');

  if (shots) await page.screenshot({ path: path.join(shots, 'index.png') });

  await typeInto(page, '#filter', expect.filter);
  check(JSON.stringify(await cardNames(page)) === JSON.stringify([...expect.filtered].sort()),
        'the filter narrows the cards to the names holding "' + expect.filter + '"',
        JSON.stringify(await cardNames(page)));
  await typeInto(page, '#filter', '');
  check((await cardNames(page)).length === catalogue.length, 'an empty filter shows every card again');

  await typeInto(page, '#search', expect.search);
  check(JSON.stringify(await cardNames(page)) === JSON.stringify([...expect.searched].sort()),
        'the search narrows the cards to the designs holding "' + expect.search + '"',
        JSON.stringify(await cardNames(page)));
  // Words in any order, each in any of a design's texts.
  for (const { query, searched } of expect.words) {
    await typeInto(page, '#search', query);
    check(JSON.stringify(await cardNames(page)) === JSON.stringify([...searched].sort()),
          'the search "' + query + '" finds the designs whose texts hold each word',
          JSON.stringify(await cardNames(page)));
  }
  await typeInto(page, '#search', expect.hostileText);
  const hit = await page.$$eval('.hits a', (links) => links.map((a) => a.textContent));
  check(hit.includes(expect.hostileText), 'a text that is markup is found and shows as its text',
        JSON.stringify(hit));

  // A hit leads to its design, zoomed in to where the text stands.
  await typeInto(page, '#search', expect.search);
  await Promise.all([page.waitForNavigation(), page.click('.hits a')]);
  await page.waitForSelector('.marker');
  await page.waitForTimeout(1500);
  const zoomed = await page.evaluate(() => {
    const viewport = window.dgnViewer.viewport;
    const marker = document.querySelector('.marker').getBoundingClientRect();
    const view = document.getElementById('viewer').getBoundingClientRect();
    return { zoom: viewport.getZoom(), home: viewport.getHomeZoom(),
             inside: marker.left >= view.left && marker.right <= view.right &&
                     marker.top >= view.top && marker.bottom <= view.bottom,
             find: document.getElementById('find').value };
  });
  check(zoomed.zoom > zoomed.home * 1.5 && zoomed.inside,
        'a search hit opens its design zoomed in on the text', JSON.stringify(zoomed));
  check(zoomed.find === expect.search, 'the design page lists the texts of the search');

  check(record.errors.length === 0, 'the index and the hit load with no console error',
        record.errors.join(' | '));
  check(record.dialogs.length === 0, 'no script of a design ran', record.dialogs.join(' | '));
  await page.close();
}

// A design page: tiles load, and zooming in loads the next level.
{
  const catalogue = JSON.parse(readFileSync(path.join(site, 'catalogue.js'), 'utf8')
    .replace(/^window\.DGN_CATALOGUE = /, '').replace(/;\s*$/, '')).designs;
  const design = catalogue.find((d) => d.name === expect.zoomable);
  const url = pathToFileURL(path.join(site, 'designs', design.id, 'index.html')).href;
  const { page, record } = await open(url);
  await page.waitForFunction(() => window.dgnViewer && window.dgnViewer.world.getItemCount() === 1 &&
                                   window.dgnViewer.world.getItemAt(0).getFullyLoaded());
  const levelsOf = () => new Set(record.loaded.map((u) => u.match(/\/tiles\/(\d+)\//))
    .filter((m) => m).map((m) => Number(m[1])));
  const facts = await page.$$eval('#facts dt', (terms) =>
    terms.map((t) => t.textContent + ': ' + t.nextElementSibling.textContent));
  check(facts.some((f) => /^Levels: \d+ levels?: \d+ \(\d+\)/.test(f)), 'the design page lists its levels',
        JSON.stringify(facts));
  const before = Math.max(...levelsOf());
  check(Number.isFinite(before), 'the design page loads tiles', record.loaded.length + ' files');
  if (shots) await page.screenshot({ path: path.join(shots, 'design.png') });
  await page.click('#zoom-in');
  await page.click('#zoom-in');
  await page.waitForTimeout(500);
  await page.waitForFunction(() => window.dgnViewer.world.getItemAt(0).getFullyLoaded());
  const after = Math.max(...levelsOf());
  check(after > before, 'zooming in loads the next level', 'deepest level loaded ' + before + ' then ' + after);
  const tileErrors = await page.evaluate(() => document.querySelectorAll('img').length);
  check(record.errors.length === 0, 'the design page loads with no console error', record.errors.join(' | '));
  void tileErrors;
  await page.close();
}

// Ten thousand designs: the index shows only the cards in sight, and loads at once.
{
  const copy = mkdtempSync(path.join(tmpdir(), 'dgn-site-'));
  try {
    cpSync(site, copy, { recursive: true });
    const source = readFileSync(path.join(site, 'catalogue.js'), 'utf8');
    const designs = JSON.parse(source.replace(/^window\.DGN_CATALOGUE = /, '').replace(/;\s*$/, '')).designs;
    const many = [];
    for (let i = 0; many.length < 10000; ++i)
      many.push({ ...designs[i % designs.length], path: 'archive/' + String(i).padStart(5, '0') + '.dgn' });
    writeFileSync(path.join(copy, 'catalogue.js'), 'window.DGN_CATALOGUE = ' + JSON.stringify({ designs: many }) + ';\n');
    const { page, record } = await open(pathToFileURL(path.join(copy, 'index.html')).href);
    await page.waitForSelector('.card');
    const cards = await page.$$eval('.card', (c) => c.length);
    check(cards > 0 && cards < 200, 'ten thousand designs: only the cards in sight are made', cards + ' cards');
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await page.waitForTimeout(300);
    const last = await page.$$eval('.card .name', (n) => n.length);
    check(last > 0, 'ten thousand designs: the end of the grid is reached by scrolling');
    await typeInto(page, '#filter', '09999');
    check((await page.$$eval('.card', (c) => c.length)) === 1, 'ten thousand designs: the filter finds one');
    check(record.errors.length === 0, 'ten thousand designs: no console error', record.errors.join(' | '));
    await page.close();
  } finally {
    rmSync(copy, { recursive: true, force: true });
  }
}

// The same site served by a plain static server, as it would be published.
{
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                  '.png': 'image/png', '.svg': 'image/svg+xml', '.json': 'application/json', '.txt': 'text/plain' };
  const root = path.resolve(site);
  const server = createServer((request, response) => {
    const file = path.join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(root + path.sep) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  const { page, record } = await open(base + 'index.html');
  await page.waitForSelector('.card img');
  const decoded = await page.$$eval('.card img', (images) => Promise.all(images.map((img) =>
    img.decode().then(() => img.naturalWidth > 0, () => false))));
  check(decoded.length > 0 && decoded.every((ok) => ok), 'served: the thumbnails decode');
  await Promise.all([page.waitForNavigation(), page.click('.card .name a')]);
  await page.waitForFunction(() => window.dgnViewer && window.dgnViewer.world.getItemCount() === 1 &&
                                   window.dgnViewer.world.getItemAt(0).getFullyLoaded());
  check(record.loaded.some((u) => /\/tiles\/\d+\//.test(u)), 'served: a design page loads its tiles');
  check(record.errors.length === 0, 'served: no console error', record.errors.join(' | '));
  await page.close();
  server.close();
}

await browser.close();
process.exit(failures === 0 ? 0 : 1);
