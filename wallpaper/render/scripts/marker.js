// Marks the page's top left pixel from its first paint until the render takes the mark away:
// once a grab has shown the mark, the page's paints arrive; once it is gone again, the grab holds
// the loaded page alone. Added as soon as the document has a root, out of the page script's sight.
/* exported addRenderMarker */
function addRenderMarker(colour) {
  const root = document.documentElement;
  if (!root) {
    new MutationObserver((records, observer) => {
      observer.disconnect();
      addRenderMarker(colour);
    }).observe(document, { childList: true });
    return;
  }
  const marker = document.createElement('div');
  marker.id = 'dayvane-marker';
  marker.style.cssText =
    'position:fixed;left:0;top:0;width:1px;height:1px;z-index:2147483647;background:' + colour;
  root.appendChild(marker);
}
