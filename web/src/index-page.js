// The index: a card for every design, sorted by path, narrowed as the visitor types a name or
// words of the drawings' texts. Only the cards in sight exist in the page (a virtual grid), so
// that an archive of ten thousand designs scrolls as lightly as one of ten.
'use strict';

(() => {
  const C = DgnCatalogue;
  const designs = (window.DGN_CATALOGUE && window.DGN_CATALOGUE.designs) || [];
  const CARD_WIDTH = 272;    // the grid's cell, gaps included (catalogue.css: .card)
  const CARD_HEIGHT = 400;
  const HITS_SHOWN = 3;

  const grid = document.getElementById('cards');
  const filterBox = document.getElementById('filter');
  const searchBox = document.getElementById('search');
  const status = document.getElementById('status');
  const summary = document.getElementById('summary');

  const failedCount = designs.filter((d) => !d.ok).length;
  summary.textContent = C.plural(designs.length, 'design', 'designs') +
    (failedCount ? ', ' + C.count(failedCount) + ' of them not converted' : '');

  const names = designs.map((d) => (d.path || '').toLowerCase());
  let shown = designs.map((d, i) => i);   // indices of the designs on show
  let hits = new Map();                     // design index -> indices of its matching texts
  let drawn = new Map();                    // design index -> its card element
  let texts = null;                         // design index -> lower-case texts, once loaded
  let textsLoading = null;
  let frame = 0;

  function designUrl(design, textIndex, query) {
    // The id is the folder's name (hexadecimal digits); nothing from the file enters a URL
    // unescaped.
    let url = 'designs/' + encodeURIComponent(design.id) + '/index.html';
    if (textIndex !== undefined)
      url += '#text=' + textIndex + '&q=' + encodeURIComponent(query);
    return url;
  }

  function makeCard(index) {
    const design = designs[index];
    const card = C.element('article', design.ok ? 'card' : 'card failed');
    const link = designUrl(design);
    if (design.ok && design.thumbnail) {
      const a = C.element('a', 'thumb');
      a.href = link;
      const img = C.element('img');
      img.src = 'designs/' + encodeURIComponent(design.id) + '/tiles/0/0_0.png';
      img.width = design.thumbnail[0];
      img.height = design.thumbnail[1];
      img.alt = 'The drawing of ' + design.name;
      img.decoding = 'async';
      a.append(img);
      card.append(a);
    } else {
      card.append(C.element('div', 'thumb none', design.ok ? 'no objects' : 'not converted'));
    }
    const title = C.element('h2', 'name');
    if (design.ok) {
      const a = C.element('a', '', design.name);
      a.href = link;
      title.append(a);
    } else {
      title.textContent = design.name;
    }
    title.title = design.path;
    card.append(title, C.element('p', 'folder', design.folder));
    if (design.ok) {
      card.append(C.element('p', 'meta', C.formatText(design)),
                  C.element('p', 'extents', C.sizeText(design)),
                  C.element('p', 'counts', C.objectsText(design)));
      // One line on the card, however many levels; the whole list on the design's page.
      const levels = C.levelsText(design);
      if (levels) {
        const line = C.element('p', 'levels', levels);
        line.title = levels;
        card.append(line);
      }
      // A damaged design shows what came before the damage; what was left out is told too.
      if (design.partial)
        card.append(C.element('p', 'partial', 'Partial: ' + design.partial));
      if (design.leftOut && design.leftOut.length)
        card.append(C.element('p', 'partial', 'Left out: ' + design.leftOut.join('; ')));
    } else {
      card.append(C.element('p', 'error', design.error || 'not converted'));
    }
    const found = hits.get(index);
    if (found && found.length) {
      const list = C.element('ul', 'hits');
      for (const t of found.slice(0, HITS_SHOWN)) {
        const item = C.element('li');
        const a = C.element('a', '', window.DGN_TEXTS[design.id][t]);
        a.href = designUrl(design, t, searchBox.value.trim());
        item.append(a);
        list.append(item);
      }
      if (found.length > HITS_SHOWN)
        list.append(C.element('li', 'more', 'and ' + C.count(found.length - HITS_SHOWN) + ' more'));
      card.append(list);
    }
    return card;
  }

  // Draws the cards in sight (and a row either side), removing those that left it.
  function draw() {
    frame = 0;
    const columns = Math.max(1, Math.floor(grid.clientWidth / CARD_WIDTH));
    const rowCount = Math.ceil(shown.length / columns);
    grid.style.height = rowCount * CARD_HEIGHT + 'px';
    const top = grid.getBoundingClientRect().top;
    const first = Math.max(0, Math.floor(-top / CARD_HEIGHT) - 1);
    const last = Math.min(rowCount - 1, Math.ceil((window.innerHeight - top) / CARD_HEIGHT) + 1);
    const wanted = new Map();
    for (let row = first; row <= last; ++row)
      for (let column = 0; column < columns; ++column) {
        const at = row * columns + column;
        if (at >= shown.length) break;
        wanted.set(shown[at], [row, column]);
      }
    for (const [index, card] of drawn)
      if (!wanted.has(index)) { card.remove(); drawn.delete(index); }
    for (const [index, [row, column]] of wanted) {
      let card = drawn.get(index);
      if (!card) {
        card = makeCard(index);
        drawn.set(index, card);
        grid.append(card);
      }
      card.style.transform = 'translate(' + column * CARD_WIDTH + 'px,' + row * CARD_HEIGHT + 'px)';
    }
  }

  function redraw(rebuild) {
    if (rebuild) {
      for (const card of drawn.values()) card.remove();
      drawn.clear();
    }
    if (!frame) frame = requestAnimationFrame(draw);
  }

  function loadTexts() {
    if (!textsLoading) {
      textsLoading = new Promise((resolve) => {
        const script = document.createElement('script');
        script.src = 'texts.js';
        script.onload = () => {
          const all = window.DGN_TEXTS || {};
          texts = designs.map((d) => (all[d.id] || []).map((t) => t.toLowerCase()));
          resolve();
        };
        script.onerror = () => { texts = designs.map(() => []); resolve(); };
        document.head.append(script);
      });
    }
    return textsLoading;
  }

  async function narrow() {
    const name = filterBox.value.trim().toLowerCase();
    const query = searchBox.value.trim();
    const words = C.wordsOf(query);
    if (words.length && !texts) {
      status.textContent = 'Loading the texts\u2026';
      await loadTexts();
      if (searchBox.value.trim() !== query) return;  // typed on meanwhile
    }
    hits = new Map();
    let hitCount = 0;
    shown = [];
    for (let i = 0; i < designs.length; ++i) {
      if (name && !names[i].includes(name)) continue;
      if (words.length) {
        // A design holds the words when each is in one of its texts, in any order and any
        // text; its hits are the texts that hold any of them, those with the most first.
        const held = new Set();
        const found = [];
        texts[i].forEach((t, at) => {
          const these = words.filter((word) => t.includes(word));
          if (!these.length) return;
          these.forEach((word) => held.add(word));
          found.push([these.length, at]);
        });
        if (held.size < new Set(words).size) continue;
        found.sort((a, b) => b[0] - a[0] || a[1] - b[1]);
        hits.set(i, found.map(([, at]) => at));
        hitCount += found.length;
      }
      shown.push(i);
    }
    if (words.length)
      status.textContent = C.plural(shown.length, 'design holds', 'designs hold') + ' \u201c' +
        query + '\u201d (' + C.plural(hitCount, 'text', 'texts') + ')';
    else if (name)
      status.textContent = 'Showing ' + C.count(shown.length) + ' of ' + C.plural(designs.length, 'design', 'designs');
    else
      status.textContent = '';
    window.scrollTo(0, 0);
    redraw(true);
  }

  let typing = 0;
  function typed() {
    clearTimeout(typing);
    typing = setTimeout(narrow, 120);
  }

  filterBox.addEventListener('input', typed);
  searchBox.addEventListener('input', typed);
  searchBox.addEventListener('focus', loadTexts, { once: true });
  window.addEventListener('scroll', () => redraw(false), { passive: true });
  window.addEventListener('resize', () => redraw(true));
  redraw(false);
})();
