// Every text of the picture reads over whatever the background holds, in its own colour. A soft
// translucent panel lies under the calendar, and one under the message beside it: black or white,
// and as opaque as the pixels it covers need for each of its texts to stand at 4.5:1 or better
// against it. A text whose colour the panel's shade cannot carry (today's blue on a dark panel)
// gets a small panel of the other shade of its own. The page's layout is not changed. `groups`
// names the panels made, or made anew where a page that stays shown changes its message.
/* exported makeTextsReadable */
function makeTextsReadable(groups = ['message', 'calendar']) {
  for (const old of document.querySelectorAll('.dayvane-readable')) {
    if (groups.includes(old.dataset.group)) {
      old.remove();
    }
  }
  const target = 4.6; // a little over 4.5:1, for what sampling the background may miss
  const least = 0.22; // a panel shows, faintly, over a background that needs none
  const most = 0.94; // beyond this a shade cannot carry a colour
  const margin = 4; // the pixels around a text that its contrast is measured against

  const linear = Array.from({ length: 256 }, (_, value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
  });
  const luminance = ([r, g, b]) =>
    0.2126 * linear[Math.round(r)] + 0.7152 * linear[Math.round(g)] + 0.0722 * linear[Math.round(b)];
  const contrast = (a, b) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const blend = (pixel, shade, alpha) => pixel.map((c) => c + (shade - c) * alpha);
  const parse = (text) => {
    const numbers = (text || '').match(/[\d.]+/g);
    if (!numbers || numbers.length < 3 || (numbers.length > 3 && Number(numbers[3]) === 0)) {
      return null;
    }
    return numbers.slice(0, 3).map(Number);
  };

  // The colours of the background under a rectangle of the window: a text must read against
  // every one of them.
  const background = (() => {
    const style = getComputedStyle(document.body);
    const fill = parse(style.backgroundColor) ||
      parse(getComputedStyle(document.documentElement).backgroundColor) || [255, 255, 255];
    const url = /url\("?(.*?)"?\)/.exec(style.backgroundImage);
    let image = null;
    let known = true;
    if (url) {
      image = new Image();
      image.src = url[1];
      known = image.complete && image.naturalWidth > 0;
    }
    const cover = style.backgroundSize === 'cover';
    const canvas = document.createElement('canvas');
    const context = canvas.getContext('2d', { willReadFrequently: true });
    // What the background may hold where it cannot be read.
    const anything = [[0, 0, 0], [255, 255, 255], [128, 128, 128]];
    return ({ left, top, right, bottom }) => {
      if (!known) {
        return anything;
      }
      const [width, height] = [right - left, bottom - top];
      const scale = Math.min(1, Math.sqrt(60000 / Math.max(1, width * height)));
      canvas.width = Math.max(1, Math.ceil(width * scale));
      canvas.height = Math.max(1, Math.ceil(height * scale));
      context.setTransform(scale, 0, 0, scale, -left * scale, -top * scale);
      context.fillStyle = `rgb(${fill.join(',')})`;
      context.fillRect(left, top, width, height);
      if (image) {
        if (cover) {
          const [w, h] = [window.innerWidth, window.innerHeight];
          const s = Math.max(w / image.naturalWidth, h / image.naturalHeight);
          const [iw, ih] = [image.naturalWidth * s, image.naturalHeight * s];
          context.drawImage(image, (w - iw) / 2, (h - ih) / 2, iw, ih);
        } else {
          context.fillStyle = context.createPattern(image, 'repeat');
          context.fillRect(left, top, width, height);
        }
      }
      let data;
      try {
        data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      } catch {
        return anything;
      }
      // Of each narrow band of luminance, its lightest and its darkest pixel: a text's contrast
      // changes little within one, and every band is kept, the ones nearest the text's own
      // luminance, where its contrast is lowest, among them.
      const bands = new Map();
      for (let at = 0; at < data.length; at += 4) {
        const pixel = [data[at], data[at + 1], data[at + 2]];
        const own = luminance(pixel);
        const band = bands.get(Math.floor(own * 127));
        if (!band) {
          bands.set(Math.floor(own * 127), { lightest: pixel, light: own, darkest: pixel, dark: own });
        } else if (own > band.light) {
          [band.lightest, band.light] = [pixel, own];
        } else if (own < band.dark) {
          [band.darkest, band.dark] = [pixel, own];
        }
      }
      return [...bands.values()].flatMap((band) => [band.lightest, band.darkest]);
    };
  })();

  // How opaque a panel of `shade` must be over the colours `under` for `colour` to read; Infinity
  // where even the most opaque one is not enough.
  const alphaFor = (colour, shade, under) => {
    const reads = (alpha) =>
      under.every((pixel) => contrast(colour, blend(pixel, shade, alpha)) >= target);
    if (reads(0)) {
      return 0;
    }
    if (!reads(most)) {
      return Infinity;
    }
    let [low, high] = [0, most];
    for (let step = 0; step < 12; ++step) {
      const middle = (low + high) / 2;
      [low, high] = reads(middle) ? [low, middle] : [middle, high];
    }
    return high;
  };

  // Each text on the page: its colour and the rectangle its lines take.
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.data.trim() || !element || element.closest('#dayvane-marker')) {
      continue;
    }
    const style = getComputedStyle(element);
    const colour = parse(style.color);
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    if (!colour || style.visibility !== 'visible' || box.width === 0 || box.height === 0) {
      continue;
    }
    const message = element.closest('[id=messagebox], [id^=s]');
    texts.push({
      colour,
      group: message && /^(messagebox|s\d+)$/.test(message.id) ? 'message' : 'calendar',
      box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom },
    });
  }

  const around = ({ left, top, right, bottom }, by) =>
    ({ left: left - by, top: top - by, right: right + by, bottom: bottom + by });
  // A panel of `shade` over `box`, its corners rounded by `round`, its edge blurred by `soft`.
  const panel = (group, box, shade, alpha, round, soft) => {
    const div = document.createElement('div');
    const colour = `rgba(${shade},${shade},${shade},${alpha.toFixed(3)})`;
    div.className = 'dayvane-readable';
    div.dataset.group = group;
    div.style.cssText =
      `position:fixed;left:${box.left}px;top:${box.top}px;` +
      `width:${box.right - box.left}px;height:${box.bottom - box.top}px;` +
      `background:${colour};border-radius:${round}px;box-shadow:0 0 ${soft}px ${soft / 2}px ${colour};` +
      'pointer-events:none;margin:0;padding:0';
    document.body.insertBefore(div, document.body.firstChild);
  };

  for (const group of groups) {
    const members = texts.filter((text) => text.group === group);
    if (!members.length) {
      continue;
    }
    for (const text of members) {
      text.under = background(around(text.box, margin));
    }
    // The panel that lets the most of its texts read, then the least opaque, then the dark one:
    // a panel opaque enough for one text may make another unreadable (a light one on a light
    // panel), so each shade and opacity is tried on all of them.
    const reads = (text, shade, alpha) =>
      text.under.every((pixel) => contrast(text.colour, blend(pixel, shade, alpha)) >= target);
    let best = null;
    for (const candidate of [0, 255]) {
      for (let step = least; step <= most + 1e-9; step += 0.02) {
        const readable = members.filter((text) => reads(text, candidate, step)).length;
        if (!best || readable > best.readable ||
            (readable === best.readable && step < best.alpha - 1e-9)) {
          best = { readable, shade: candidate, alpha: step };
        }
      }
    }
    const { shade, alpha } = best;
    const lines = members.map((text) => text.box);
    const size = Math.max(...members.map((text) => text.box.bottom - text.box.top));
    const whole = {
      left: Math.min(...lines.map((box) => box.left)),
      top: Math.min(...lines.map((box) => box.top)),
      right: Math.max(...lines.map((box) => box.right)),
      bottom: Math.max(...lines.map((box) => box.bottom)),
    };
    // Chips first, each panel going in before what it lies under: a text the panel leaves
    // unreadable (a dark one on a dark panel) gets one of the other shade over it.
    for (const text of members) {
      const under = text.under.map((pixel) => blend(pixel, shade, alpha));
      if (under.every((pixel) => contrast(text.colour, pixel) >= target)) {
        continue;
      }
      const other = 255 - shade;
      const own = Math.min(1, Math.max(least, alphaFor(text.colour, other, under)));
      const height = text.box.bottom - text.box.top;
      panel(group, {
        left: text.box.left - height * 0.3, right: text.box.right + height * 0.3,
        top: text.box.top - height * 0.05, bottom: text.box.bottom + height * 0.05,
      }, other, own, height * 0.55, 2);
    }
    panel(group, around(whole, size * 0.45), shade, alpha, size * 0.6, size * 0.6);
  }
}
