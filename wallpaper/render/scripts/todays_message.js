// A picture has no pointer: today's message is shown as resting on today would show it, by the
// page's own handler, with the page's clock.
/* exported showTodaysMessage */
function showTodaysMessage() {
  const today = document.getElementById('d' + new Date().getDate());
  if (today && today.getAttribute('onmouseover')) {
    today.dispatchEvent(new MouseEvent('mouseover'));
  }
}

// Today's message, once shown, never runs off the picture: its lines that end below the bottom
// edge go, and a last line "+N more" counts them, with those an earlier bound left out. A word
// too long for the panel is broken. Gives the N, or 0 where all fits.
/* exported fitTodaysMessage */
function fitTodaysMessage() {
  const panel = document.getElementById('s' + new Date().getDate());
  if (!panel || getComputedStyle(panel).display === 'none') {
    return 0;
  }
  panel.style.overflowWrap = 'anywhere';
  const text = panel.querySelector('center') || panel;
  const bottom = () => {
    const range = document.createRange();
    range.selectNodeContents(text);
    return range.getBoundingClientRect().bottom;
  };
  if (bottom() <= window.innerHeight) {
    return 0;
  }
  const lines = text.innerHTML.split(/<br\s*\/?>/i);
  if (lines.length && lines[lines.length - 1].trim() === '') {
    lines.pop();
  }
  const counted = lines.length ? /^\+(\d+) more$/.exec(lines[lines.length - 1].trim()) : null;
  let more = 0;
  if (counted) {
    more = parseInt(counted[1], 10);
    lines.pop();
  }
  // The most lines that fit with the count after them, found by halves: each try lays the
  // message out again.
  const keep = (count) => {
    text.innerHTML = lines.slice(0, count).map((line) => line + '<br>').join('') + '+' +
      (more + lines.length - count) + ' more<br>';
  };
  let [fewest, most] = [0, lines.length - 1];
  while (fewest < most) {
    const middle = Math.ceil((fewest + most) / 2);
    keep(middle);
    [fewest, most] = bottom() <= window.innerHeight ? [middle, most] : [fewest, middle - 1];
  }
  keep(fewest);
  return more + lines.length - fewest;
}
