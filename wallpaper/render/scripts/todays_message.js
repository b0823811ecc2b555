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
  do {
    lines.pop();
    ++more;
    text.innerHTML = lines.map((line) => line + '<br>').join('') + '+' + more + ' more<br>';
  } while (lines.length && bottom() > window.innerHeight);
  return more;
}
