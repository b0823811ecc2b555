// The page's picture covers the screen, centred and cropped, as a desktop's picture does: the page
// itself tiles it from the top left at its own size. The page's file is not touched.
/* exported coverScreen */
function coverScreen() {
  const body = document.body;
  if (!body) {
    return;
  }
  body.style.backgroundSize = 'cover';
  body.style.backgroundPosition = 'center';
  body.style.backgroundRepeat = 'no-repeat';
  body.style.backgroundAttachment = 'fixed';
}
