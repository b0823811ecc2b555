// The days that have events, marked: a picture has no pointer to rest on a day and show them.
// Each such day gets a small bar beneath its number, in the day's own colour. The marks lie over
// the page without moving anything on it, keep clear of every other text of the calendar, and
// grow and shrink with the numbers' own size, so that they read wherever the numbers do.
/* exported markDays */
function markDays(days) {
  for (const old of document.querySelectorAll('.dayvane-mark')) {
    old.remove();
  }
  if (!days.length || !document.body) {
    return;
  }
  const measure = document.createElement('canvas').getContext('2d');
  const inMessage = (element) => {
    for (let at = element; at; at = at.parentElement) {
      if (/^(messagebox|s\d+)$/.test(at.id)) {
        return true;
      }
    }
    return false;
  };
  // The lowest any digit of a font reaches below its baseline: the marks of one row line up.
  const digitDescents = new Map();
  const digitDescent = (font) => {
    if (!digitDescents.has(font)) {
      digitDescents.set(font, Math.max(0, measure.measureText('0123456789').actualBoundingBoxDescent));
    }
    return digitDescents.get(font);
  };
  // Where a text's glyphs are drawn: its line as laid out, its ink from its font's own measures.
  const inkOf = (node) => {
    const style = getComputedStyle(node.parentElement);
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    const font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    if (measure.font !== font) {
      measure.font = font;
    }
    const glyphs = measure.measureText(node.data.trim());
    const baseline = box.bottom - glyphs.fontBoundingBoxDescent;
    return {
      left: box.left,
      right: box.right,
      top: baseline - glyphs.actualBoundingBoxAscent,
      bottom: baseline + Math.max(glyphs.actualBoundingBoxDescent, digitDescent(font)),
      size: parseFloat(style.fontSize),
      colour: style.color,
      visible: box.width > 0 && box.height > 0 && style.visibility === 'visible',
    };
  };

  // Every text of the calendar, the messages and what is not displayed passed over whole.
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => node.nodeType === Node.TEXT_NODE ? NodeFilter.FILTER_ACCEPT
      : node.id === 'dayvane-marker' || inMessage(node) || getComputedStyle(node).display === 'none'
        ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP,
  });
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.data.trim() || !element) {
      continue;
    }
    const ink = inkOf(node);
    if (ink.visible) {
      texts.push({ day: element.closest('[id]')?.id, ink });
    }
  }

  // Read once: reading the page's scroll after a mark is added would lay it out again.
  const [scrolledX, scrolledY] = [scrollX, scrollY];
  const snap = (value) => Math.round(value * devicePixelRatio) / devicePixelRatio;
  const marks = document.createDocumentFragment();
  for (const day of new Set(days)) {
    const own = texts.find((text) => text.day === `d${day}`);
    if (!own) {
      continue;
    }
    const { ink } = own;
    const width = 0.6 * ink.size;
    const left = (ink.left + ink.right - width) / 2;
    // The room down to the nearest text beneath, across the mark's width.
    const room = Math.min(Infinity, ...texts
      .filter((text) => text !== own && text.ink.top >= ink.bottom &&
        text.ink.left < left + width && text.ink.right > left)
      .map((text) => text.ink.top - ink.bottom));
    const clearance = Math.max(1, 0.06 * ink.size);
    let [gap, height] = [0.08 * ink.size, 0.13 * ink.size];
    if (gap + height + clearance > room) {
      const fit = Math.max(0, room - clearance) / (gap + height);
      [gap, height] = [gap * fit, height * fit];
    }
    if (height * devicePixelRatio < 1) {
      continue;
    }
    const mark = document.createElement('div');
    mark.className = 'dayvane-mark';
    mark.dataset.day = String(day);
    mark.style.cssText =
      `position:absolute;left:${snap(left + scrolledX)}px;top:${snap(ink.bottom + gap + scrolledY)}px;` +
      `width:${snap(width)}px;height:${snap(height)}px;border-radius:${height / 2}px;` +
      `background:${ink.colour};margin:0;padding:0;border:0;pointer-events:none`;
    marks.appendChild(mark);
  }
  document.body.appendChild(marks);
}
