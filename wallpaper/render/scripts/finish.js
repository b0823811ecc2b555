// The picture as the page's last paint before the grab: the background picture covering the
// screen where asked, today's message shown and fitted, every text readable over the picture
// where asked, and the render's mark taken away. Gives how many lines of today's message were
// left out.
/* global coverScreen, showTodaysMessage, fitTodaysMessage, makeTextsReadable */
/* exported finishPicture */
function finishPicture({ cover, showToday, readableText }) {
  if (cover) {
    coverScreen();
  }
  if (showToday) {
    showTodaysMessage();
  }
  const more = showToday ? fitTodaysMessage() : 0;
  if (readableText) {
    makeTextsReadable();
  }
  document.getElementById('dayvane-marker').remove();
  return more;
}
