// What the index and the design pages share: how a design's facts read. Every text that comes
// from a design goes into the page as text (textContent), never as markup.
'use strict';

const DgnCatalogue = (() => {
  const KINDS = ['line', 'polyline', 'polygon', 'ellipse', 'arc', 'text'];
  const PLURALS = { line: 'lines', polyline: 'polylines', polygon: 'polygons',
                    ellipse: 'ellipses', arc: 'arcs', text: 'texts' };

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function count(n) {
    return Number(n).toLocaleString('en');
  }

  function plural(n, one, many) {
    return count(n) + ' ' + (n === 1 ? one : many);
  }

  // A length in master units, to four significant figures.
  function length(value) {
    if (!isFinite(value)) return '?';
    const rounded = Number(value.toPrecision(4));
    return rounded.toLocaleString('en', { maximumFractionDigits: 12 });
  }

  // The unit a card's positions and lengths are in: its master unit's name, or a word.
  function unitName(card) {
    const frame = card.frame;
    if (!frame || frame.units !== 'master') return 'design units';
    return card.units && card.units.master ? card.units.master : 'master units';
  }

  // A point in design units as the card gives positions (master units, the origin taken off).
  function fromDesign(card, x, y) {
    const frame = card.frame || { designPerUnit: 1, origin: [0, 0] };
    return [(x - frame.origin[0]) / frame.designPerUnit, (y - frame.origin[1]) / frame.designPerUnit];
  }

  function formatText(card) {
    return card.design ? card.design.replace('DGN version ', 'DGN v').replace(', ', ' \u00b7 ') : '';
  }

  // "120.5 × 80 M"
  function sizeText(card) {
    if (!card.extents) return 'no extents (empty)';
    const [[x0, y0], [x1, y1]] = card.extents;
    return length(x1 - x0) + ' \u00d7 ' + length(y1 - y0) + ' ' + unitName(card);
  }

  // A position to the hundredth part of a thousandth of the design's size.
  function position(value, size) {
    const digits = Math.max(0, Math.min(10, 5 - Math.floor(Math.log10(size || 1))));
    return Number(value.toFixed(digits)).toLocaleString('en', { maximumFractionDigits: digits });
  }

  // "(10, 20) to (130.5, 100) M"
  function extentsText(card) {
    if (!card.extents) return 'none';
    const [[x0, y0], [x1, y1]] = card.extents;
    const size = Math.max(x1 - x0, y1 - y0);
    return '(' + position(x0, size) + ', ' + position(y0, size) + ') to (' + position(x1, size) +
           ', ' + position(y1, size) + ') ' + unitName(card);
  }

  // "1,234 objects: 800 lines, 12 texts"
  function objectsText(card) {
    const objects = card.objects || {};
    const parts = KINDS.filter((kind) => objects[kind] > 0)
      .map((kind) => plural(objects[kind], kind, PLURALS[kind]));
    const total = plural(card.objectCount || 0, 'object', 'objects');
    return parts.length ? total + ': ' + parts.join(', ') : total;
  }

  // "7 levels: 2 (58), 3 (248), 14 (480)": the design's levels in use, each with its objects;
  // '' for a card that does not list them.
  function levelsText(card) {
    const levels = card.designLevels;
    if (!Array.isArray(levels) || !levels.length) return '';
    return plural(levels.length, 'level', 'levels') + ': ' +
           levels.map(([level, objects]) => level + ' (' + count(objects) + ')').join(', ');
  }

  // The words of a search, lower case: "4' Paved  shoulder" gives ["4'", "paved", "shoulder"].
  function wordsOf(query) {
    return query.toLowerCase().split(/\s+/).filter((word) => word.length > 0);
  }

  // How many of the words (lower case) a text holds, each anywhere in it.
  function wordsIn(text, words) {
    const lower = text.toLowerCase();
    return words.filter((word) => lower.includes(word)).length;
  }

  return { element, count, plural, length, position, unitName, fromDesign, formatText, sizeText,
           extentsText, objectsText, levelsText, wordsOf, wordsIn };
})();
