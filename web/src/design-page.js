// A design's page: its facts beside a deep-zoom view of its tiles, and a search of its texts
// that zooms to where a text stands. The page's address may name a text to show at once
// (#text=N&q=WORDS, as the index's search links do).
'use strict';

(() => {
  const C = DgnCatalogue;
  const data = window.DGN_DESIGN || { card: {}, pyramid: null, texts: [] };
  const card = data.card;
  const pyramid = data.pyramid;
  const texts = data.texts || [];
  const LIST_LIMIT = 200;

  document.title = (card.name || 'Design') + ' \u2014 design catalogue';
  document.getElementById('name').textContent = card.name || '';
  document.getElementById('folder').textContent = card.folder || '';

  const facts = document.getElementById('facts');
  function fact(term, value) {
    facts.append(C.element('dt', '', term), C.element('dd', '', value));
  }
  fact('File', card.path || '');
  fact('Format', C.formatText(card));
  fact('Size', C.sizeText(card));
  fact('Extents', C.extentsText(card));
  if (card.units && card.frame && card.frame.units === 'master')
    fact('Units', '1 ' + C.unitName(card) + ' = ' + C.count(card.units.subPerMaster) + ' ' +
         (card.units.sub || 'sub units') + ' = ' + C.count(card.frame.designPerUnit) + ' design units');
  fact('Objects', C.objectsText(card));
  if (C.levelsText(card))
    fact('Levels', C.levelsText(card));
  if (card.partial) fact('Partial', card.partial);
  if (card.leftOut && card.leftOut.length) fact('Left out', card.leftOut.join('; '));
  if (pyramid)
    fact('Zoom', C.plural(pyramid.levels, 'level', 'levels') + ', ' + C.plural(card.tiles, 'tile', 'tiles') +
         ' of ' + pyramid.tileSize + ' px (' + C.count(card.blankTiles || 0) + ' more empty); deepest ' +
         C.count(pyramid.width) + ' \u00d7 ' + C.count(pyramid.height) + ' px');

  const findBox = document.getElementById('find');
  const found = document.getElementById('found');
  const foundStatus = document.getElementById('found-status');
  const pointer = document.getElementById('pointer');

  if (!pyramid) {
    const empty = document.getElementById('empty');
    empty.textContent = 'This design holds no objects: there is nothing to show.';
    empty.hidden = false;
    document.getElementById('viewer').hidden = true;
    findBox.disabled = true;
    return;
  }

  // Design units to the viewer's coordinates: the deepest level's pixels over its width.
  function toViewport(bounds) {
    const [x0, y0, x1, y1] = bounds;
    const s = pyramid.scale / pyramid.width;
    return new OpenSeadragon.Rect((x0 - pyramid.originX) * s, (pyramid.originY - y1) * s,
                                  (x1 - x0) * s, (y1 - y0) * s);
  }

  // Tiles left out as empty, by level: runs of [first, count] over the tiles in row order.
  const blank = (pyramid.blank || []).map((runs, level) => {
    const across = Math.ceil((pyramid.width >> (pyramid.levels - 1 - level)) / pyramid.tileSize);
    const down = Math.ceil((pyramid.height >> (pyramid.levels - 1 - level)) / pyramid.tileSize);
    const empty = new Uint8Array(across * down);
    for (let i = 0; i + 1 < runs.length; i += 2) empty.fill(1, runs[i], runs[i] + runs[i + 1]);
    return { across, empty };
  });
  function isBlank(level, x, y) {
    const at = blank[level];
    return at !== undefined && at.empty[y * at.across + x] === 1;
  }

  const viewer = OpenSeadragon({
    element: document.getElementById('viewer'),
    drawer: 'canvas',
    showNavigationControl: false,
    crossOriginPolicy: false,
    visibilityRatio: 0.5,
    // No closer than the deepest level's own pixels: past them the view only blurs.
    maxZoomPixelRatio: 1,
    minZoomImageRatio: 0.5,
    gestureSettingsMouse: { clickToZoom: false, dblClickToZoom: true },
    tileSources: {
      width: pyramid.width,
      height: pyramid.height,
      tileSize: pyramid.tileSize,
      tileOverlap: 0,
      minLevel: 0,
      maxLevel: pyramid.levels - 1,
      getTileUrl: (level, x, y) =>
        isBlank(level, x, y) ? 'tiles/blank.png' : 'tiles/' + level + '/' + x + '_' + y + '.png',
    },
  });
  window.dgnViewer = viewer;  // for a visitor's console

  document.getElementById('zoom-in').addEventListener('click', () => viewer.viewport.zoomBy(2));
  document.getElementById('zoom-out').addEventListener('click', () => viewer.viewport.zoomBy(0.5));
  document.getElementById('zoom-home').addEventListener('click', () => viewer.viewport.goHome());

  // Where the pointer is, in master units.
  const extents = card.extents || [[0, 0], [1, 1]];
  const size = Math.max(extents[1][0] - extents[0][0], extents[1][1] - extents[0][1]);
  new OpenSeadragon.MouseTracker({
    element: viewer.container,
    moveHandler: (event) => {
      const at = viewer.viewport.pointFromPixel(event.position);
      const x = pyramid.originX + at.x * pyramid.width / pyramid.scale;
      const y = pyramid.originY - at.y * pyramid.width / pyramid.scale;
      const [mx, my] = C.fromDesign(card, x, y);
      pointer.textContent = 'x ' + C.position(mx, size) + ', y ' + C.position(my, size) + ' ' +
        C.unitName(card);
    },
  });

  let marker = null;
  function show(index) {
    const text = texts[index];
    if (!text) return;
    const rect = toViewport(text[1]);
    // The text with as much again around it, or the whole design when that is less.
    const side = Math.max(rect.width, rect.height, 4 / pyramid.width);
    const around = new OpenSeadragon.Rect(rect.x + rect.width / 2 - side,
                                          rect.y + rect.height / 2 - side, side * 2, side * 2);
    const home = viewer.viewport.getHomeBounds();
    viewer.viewport.fitBounds(around.width > home.width && around.height > home.height ? home : around);
    if (marker) viewer.removeOverlay(marker);
    marker = C.element('div', 'marker');
    marker.title = text[0];
    viewer.addOverlay({ element: marker, location: rect });
    for (const item of found.querySelectorAll('.current')) item.classList.remove('current');
    const item = found.querySelector('[data-text="' + index + '"]');
    if (item) item.classList.add('current');
  }

  function list() {
    const words = C.wordsOf(findBox.value);
    const query = words.length > 0;
    found.replaceChildren();
    let matches = 0;
    // The texts that hold any of the words (a search's words may lie in different texts).
    texts.forEach((text, index) => {
      if (query && !C.wordsIn(text[0], words)) return;
      if (++matches > LIST_LIMIT) return;
      const item = C.element('li');
      item.dataset.text = String(index);
      const button = C.element('button', 'text-link', text[0]);
      button.type = 'button';
      button.addEventListener('click', () => show(index));
      item.append(button);
      found.append(item);
    });
    foundStatus.textContent = !texts.length ? 'This drawing holds no texts.'
      : query ? C.plural(matches, 'text matches', 'texts match') +
                (matches > LIST_LIMIT ? ' (the first ' + LIST_LIMIT + ' listed)' : '')
      : C.plural(texts.length, 'text', 'texts') +
                (texts.length > LIST_LIMIT ? ' (the first ' + LIST_LIMIT + ' listed)' : '');
  }
  findBox.addEventListener('input', list);

  // #text=N&q=WORDS: the search that led here, and the text to show.
  const asked = new URLSearchParams(location.hash.slice(1));
  if (asked.has('q')) findBox.value = asked.get('q');
  list();
  const wanted = Number.parseInt(asked.get('text'), 10);
  if (Number.isInteger(wanted))
    viewer.addOnceHandler('open', () => show(wanted));
})();
