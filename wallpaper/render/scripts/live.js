// The page on the desktop itself, finished as its picture is once it has loaded, and alive:
// today's message shows until the pointer rests on another day, and from then on the page's own
// hover shows each day's; the days with events are marked; the panels that keep every text
// readable follow the message shown.
// The page's wrong-month alert never opens: where the page is not for today's month, no day's
// message is shown as today's. Given at the document's creation, before the page's own script.
/* global coverScreen, showTodaysMessage, fitTodaysMessage, markDays, makeTextsReadable */
/* exported finishLivePage, livePageOptions */
function finishLivePage({ cover, showToday, readableText, markedDays = [], wrongMonthAlert }) {
  let wrongMonth = false;
  const pageAlert = window.alert;
  window.alert = (message) => {
    if (String(message) === wrongMonthAlert) {
      wrongMonth = true;
      return;
    }
    pageAlert.call(window, message);
  };

  const finish = () => {
    if (cover) {
      coverScreen();
    }
    const todaysId = 's' + new Date().getDate();
    let today = showToday && !wrongMonth ? document.getElementById(todaysId) : null;
    if (today) {
      showTodaysMessage();
      fitTodaysMessage();
    }
    markDays(markedDays);
    if (readableText) {
      makeTextsReadable();
    }
    // One panel anew for each frame in which the message changed, however many times the
    // pointer crossed a day's edges in it.
    let asked = false;
    const follow = () => {
      if (!readableText || asked) {
        return;
      }
      asked = true;
      requestAnimationFrame(() => {
        asked = false;
        makeTextsReadable(['message']);
      });
    };
    for (const day of document.querySelectorAll('[id^="d"][onmouseover]')) {
      // After the page's own handler, which shows the day's message and leaves today's shown.
      day.addEventListener('mouseover', () => {
        if (today && day.id !== 'd' + todaysId.slice(1)) {
          today.style.display = 'none';
          today = null;
        }
        follow();
      });
      day.addEventListener('mouseout', () => {
        today = null;
        follow();
      });
    }
  };
  if (document.readyState === 'complete') {
    finish();
  } else {
    window.addEventListener('load', finish, { once: true });
  }
}

// The options of a page shown by a desktop that gives them in its address, as
// "?cover=1&today=1&readable=0&marks=3,17" (Plasma's wallpaper): each is on unless it says 0;
// the days marked are the month's days listed.
function livePageOptions(search, wrongMonthAlert) {
  const asked = new URLSearchParams(search);
  const on = (name) => asked.get(name) !== '0';
  const markedDays = (asked.get('marks') || '').split(',').map(Number)
    .filter((day) => Number.isInteger(day) && day >= 1 && day <= 31);
  return {
    cover: on('cover'), showToday: on('today'), readableText: on('readable'), markedDays, wrongMonthAlert,
  };
}
