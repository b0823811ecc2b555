// Every text of the picture outlined in the shade, black or white, that stands further from its
// colour: whatever is behind, the text meets its outline at a contrast of at least 4.5:1 (the
// better of black and white is never below 4.58:1). Layout is not changed.
/* exported outlineTexts */
function outlineTexts() {
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((c) => {
      c /= 255;
      return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  for (const element of document.body ? document.body.querySelectorAll('*') : []) {
    const hasText = Array.from(element.childNodes).some(
      (node) => node.nodeType === Node.TEXT_NODE && node.data.trim(),
    );
    if (!hasText) {
      continue;
    }
    const rgb = (getComputedStyle(element).color.match(/\d+(\.\d+)?/g) || []).slice(0, 3).map(Number);
    if (rgb.length < 3) {
      continue;
    }
    const light = luminance(rgb);
    const shade = (light + 0.05) / 0.05 >= 1.05 / (light + 0.05) ? '#000' : '#fff';
    const rings = [];
    for (let x = -2; x <= 2; ++x) {
      for (let y = -2; y <= 2; ++y) {
        if (x || y) {
          rings.push(x + 'px ' + y + 'px 0 ' + shade);
        }
      }
    }
    element.style.textShadow = rings.join(',');
  }
}
