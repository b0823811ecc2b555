// The picture as the page's last paint before the grab: the background picture covering the
// screen where asked, today's message shown and fitted, the days with events marked, every text
// (and mark) readable over the picture where asked, and the render's mark taken away. Gives how
// many lines of today's message were left out.
/* global coverScreen, showTodaysMessage, fitTodaysMessage, markDays, makeTextsReadable */
/* exported finishPicture */
function finishPicture({ cover, showToday, readableText, markedDays = [] }) {
  if (cover) {
    coverScreen();
  }
  if (showToday) {
    showTodaysMessage();
  }
  const more = showToday ? fitTodaysMessage() : 0;
  markDays(markedDays);
  if (readableText) {
    makeTextsReadable();
  }
  document.getElementById('dayvane-marker').remove();
  return more;
}
