// Makes the page's clock read noon of one day, whatever the computer's clock says: the page
// highlights today, and a render for another day must see that day.
/* exported fixClock */
function fixClock(year, monthIndex, day) {
  const RealDate = Date;
  const fixed = new RealDate(year, monthIndex, day, 12).getTime();
  function FixedDate(...args) {
    if (!new.target) {
      return new RealDate(fixed).toString();
    }
    return args.length ? new RealDate(...args) : new RealDate(fixed);
  }
  FixedDate.prototype = RealDate.prototype;
  FixedDate.now = () => fixed;
  FixedDate.parse = RealDate.parse;
  FixedDate.UTC = RealDate.UTC;
  // eslint-disable-next-line no-global-assign
  Date = FixedDate;
}
