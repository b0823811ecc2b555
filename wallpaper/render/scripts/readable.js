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
  const blend = (pixel, shade, alpha) => pixel.map((c) => c + (shade - c) * alpha);
  // Whether `colour` stands at the target against each of the pixels `under` once a panel of
  // `shade` lies over them at `alpha`: contrast(colour, blend(pixel, shade, alpha)) for each, as
  // the panel's search asks it thousands of times, without a list made for each (the WCAG ratio
  // of the two luminances, each with 0.05 added).
  const readsOver = (colour, under, shade, alpha) => {
    const own = luminance(colour) + 0.05;
    for (let at = 0; at < under.length; ++at) {
      const [r, g, b] = under[at];
      const behind = 0.2126 * linear[Math.round(r + (shade - r) * alpha)] +
        0.7152 * linear[Math.round(g + (shade - g) * alpha)] +
        0.0722 * linear[Math.round(b + (shade - b) * alpha)] + 0.05;
      if ((own > behind ? own / behind : behind / own) < target) {
        return false;
      }
    }
    return true;
  };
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
    // The background of a rectangle as pixels, `scale` of them to a CSS pixel; null where it
    // cannot be read.
    const draw = ({ left, top, right, bottom }, scale) => {
      const [width, height] = [right - left, bottom - top];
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
      try {
        return { data: context.getImageData(0, 0, canvas.width, canvas.height).data, width: canvas.width };
      } catch {
        return null;
      }
    };
    // Of each narrow band of luminance, its lightest and its darkest pixel: a text's contrast
    // changes little within one, and every band is kept, the ones nearest the text's own
    // luminance, where its contrast is lowest, among them.
    const bandsOf = (data, width, [x0, y0, x1, y1], step) => {
      const [light, dark] = [new Float64Array(128).fill(-1), new Float64Array(128).fill(2)];
      const [lightAt, darkAt] = [new Int32Array(128), new Int32Array(128)];
      for (let y = y0; y < y1; y += step) {
        for (let x = x0; x < x1; x += step) {
          const at = (y * width + x) * 4;
          const own = 0.2126 * linear[data[at]] + 0.7152 * linear[data[at + 1]] +
            0.0722 * linear[data[at + 2]];
          const band = Math.floor(own * 127);
          if (own > light[band]) {
            [light[band], lightAt[band]] = [own, at];
          }
          if (own < dark[band]) {
            [dark[band], darkAt[band]] = [own, at];
          }
        }
      }
      const pixel = (at) => [data[at], data[at + 1], data[at + 2]];
      const kept = [];
      for (let band = 0; band < 128; ++band) {
        if (light[band] >= 0) {
          kept.push(pixel(lightAt[band]), pixel(darkAt[band]));
        }
      }
      return kept;
    };
    // The background under the rectangles of a group of texts, drawn once: drawing it for each
    // text would cost most of the picture's finish.
    let whole = null;
    const sample = (box) => {
      if (!known) {
        return anything;
      }
      const [width, height] = [box.right - box.left, box.bottom - box.top];
      const scale = Math.min(1, Math.sqrt(60000 / Math.max(1, width * height)));
      if (whole && box.left >= whole.left && box.top >= whole.top &&
          box.right <= whole.right && box.bottom <= whole.bottom) {
        const edges = [box.left - whole.left, box.top - whole.top, box.right - whole.left,
          box.bottom - whole.top].map(Math.round);
        // Every other pixel of a wide line of the message: the bands stay the same.
        const step = Math.max(Math.ceil(Math.sqrt(width * height / 16000)), Math.round(1 / scale));
        return bandsOf(whole.pixels.data, whole.pixels.width, edges, step);
      }
      const pixels = draw(box, scale);
      return pixels ? bandsOf(pixels.data, pixels.width,
        [0, 0, pixels.width, pixels.data.length / 4 / pixels.width], 1) : anything;
    };
    sample.prepare = (boxes) => {
      if (!known || !boxes.length) {
        return;
      }
      const union = {
        left: Math.floor(Math.min(...boxes.map((box) => box.left))),
        top: Math.floor(Math.min(...boxes.map((box) => box.top))),
        right: Math.ceil(Math.max(...boxes.map((box) => box.right))),
        bottom: Math.ceil(Math.max(...boxes.map((box) => box.bottom))),
      };
      // A few tens of megabytes at most; beyond, each text is drawn apart.
      if ((union.right - union.left) * (union.bottom - union.top) <= 16e6) {
        const pixels = draw(union, 1);
        whole = pixels ? { ...union, pixels } : null;
      }
    };
    return sample;
  })();

  // How opaque a panel of `shade` must be over the colours `under` for `colour` to read; Infinity
  // where even the most opaque one is not enough.
  const alphaFor = (colour, shade, under) => {
    const reads = (alpha) => readsOver(colour, under, shade, alpha);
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

  // Each text on the page: its colour and the rectangle its lines take. What is not displayed
  // (the other days' messages) is passed over whole.
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => node.nodeType === Node.TEXT_NODE ? NodeFilter.FILTER_ACCEPT
      : node.id === 'dayvane-marker' || getComputedStyle(node).display === 'none'
        ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP,
  });
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.data.trim() || !element) {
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
  // The marks of the days with events read as the calendar's texts do, in their own colour.
  for (const mark of document.querySelectorAll('.dayvane-mark')) {
    const box = mark.getBoundingClientRect();
    const colour = parse(getComputedStyle(mark).backgroundColor);
    if (colour && box.width > 0 && box.height > 0) {
      texts.push({
        colour,
        group: 'calendar',
        box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom },
      });
    }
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
    background.prepare(members.map((text) => around(text.box, margin)));
    for (const text of members) {
      text.under = background(around(text.box, margin));
    }
    // The panel that lets the most of its texts read, then the least opaque, then the dark one:
    // a panel opaque enough for one text may make another unreadable (a light one on a light
    // panel), so each shade and opacity is tried on all of them.
    const reads = (text, shade, alpha) => readsOver(text.colour, text.under, shade, alpha);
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
      if (readsOver(text.colour, text.under, shade, alpha)) {
        continue;
      }
      const under = text.under.map((pixel) => blend(pixel, shade, alpha));
      const other = 255 - shade;
      const own = Math.min(1, Math.max(least, alphaFor(text.colour, other, under)));
      // It covers at least the pixels its text is measured against: a mark's box is all ink.
      const height = text.box.bottom - text.box.top;
      const [across, down] = [Math.max(height * 0.3, margin), Math.max(height * 0.05, margin)];
      panel(group, {
        left: text.box.left - across, right: text.box.right + across,
        top: text.box.top - down, bottom: text.box.bottom + down,
      }, other, own, Math.max(height * 0.55, margin), 2);
    }
    panel(group, around(whole, size * 0.45), shade, alpha, size * 0.6, size * 0.6);
  }
}
