// The picture as the page's last paint before the grab: today's message shown and fitted, every
// text readable over the background where asked, and the render's mark taken away. Gives how many
// lines of today's message were left out.
/* global showTodaysMessage, fitTodaysMessage, outlineTexts */
/* exported finishPicture */
function finishPicture({ showToday, readableText }) {
  if (showToday) {
    showTodaysMessage();
  }
  if (readableText) {
    outlineTexts();
  }
  const more = showToday ? fitTodaysMessage() : 0;
  document.getElementById('dayvane-marker').remove();
  return more;
}
