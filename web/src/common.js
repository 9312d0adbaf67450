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

  // Design units in a master unit, or 0 when the header does not say.
  function perMaster(card) {
    const units = card.units;
    if (!units || !(units.subPerMaster > 0) || !(units.designPerSub > 0)) return 0;
    return units.subPerMaster * units.designPerSub;
  }

  function masterName(card) {
    return card.units && card.units.master ? card.units.master : 'master units';
  }

  function formatText(card) {
    const parts = [];
    if (card.design) parts.push(card.design.replace('DGN version ', 'DGN v').replace(', ', ' \u00b7 '));
    return parts.join(' \u00b7 ');
  }

  // "120.5 × 80 M", or the design units when the header gives no master unit.
  function sizeText(card) {
    if (!card.extents) return 'no extents (empty)';
    const [[x0, y0], [x1, y1]] = card.extents;
    const per = perMaster(card);
    if (per === 0) return length(x1 - x0) + ' \u00d7 ' + length(y1 - y0) + ' design units';
    return length((x1 - x0) / per) + ' \u00d7 ' + length((y1 - y0) / per) + ' ' + masterName(card);
  }

  // "from (10, 20) to (130.5, 100) M"
  function extentsText(card) {
    if (!card.extents) return 'none';
    const [[x0, y0], [x1, y1]] = card.extents;
    const per = perMaster(card) || 1;
    const unit = perMaster(card) ? masterName(card) : 'design units';
    return '(' + length(x0 / per) + ', ' + length(y0 / per) + ') to (' + length(x1 / per) + ', ' +
           length(y1 / per) + ') ' + unit;
  }

  // "1,234 objects: 800 lines, 12 texts"
  function objectsText(card) {
    const objects = card.objects || {};
    const parts = KINDS.filter((kind) => objects[kind] > 0)
      .map((kind) => plural(objects[kind], kind, PLURALS[kind]));
    const total = plural(card.objectCount || 0, 'object', 'objects');
    return parts.length ? total + ': ' + parts.join(', ') : total;
  }

  return { element, count, plural, length, perMaster, masterName, formatText, sizeText,
           extentsText, objectsText };
})();
