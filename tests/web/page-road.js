#!/usr/bin/env node
// Opens belvo-card.html from file:// in headless chromium, on the real clock
// with its trace kept (?trace), opens the sealed card, and shoots the page
// on the card's first road: the heart resting; a click on a transparent
// corner of the heart's window, which no window takes; then the bubble with
// the first text after a click on the heart's middle, growing within
// 500 ms; a second tab opened meanwhile says the card is open elsewhere and
// shows no card.
//   tests/web/page-road.js [PAGE [SHOT_DIR]]
// Defaults: build-web/belvo-card.html and /tmp. Needs `npm ci` here once
// (puppeteer-core) and /usr/bin/chromium (scripts/install-deps webtest).
// Exit status 1 when the page reports an error, the heart is not where it
// rests, the page is drawn while the heart rests, the corner's click is
// taken, no bubble comes in time, or the second tab runs a card; 2 when
// something it needs is missing.
'use strict';
const fs = require('fs');
const path = require('path');
const {root, sleep, need, waitFor, withBrowser, openTab} = require('./chromium');

const name = 'page-road';
const page_file = path.resolve(process.argv[2] || path.join(root, 'build-web/belvo-card.html'));
const shots = path.resolve(process.argv[3] || '/tmp');
need(name, [[page_file, 'make web']]);
fs.mkdirSync(shots, {recursive: true});
const screen = {width: 1280, height: 1024};

// Resting: the heart's middle on the page's middle, its bottom on the page's bottom.
const rests = (heart) => heart && Math.abs((heart.left + heart.right) / 2 - 640) <= 2 && heart.bottom <= 1024 &&
                         heart.bottom >= 1024 - 32;

// The rectangle of what the card's windows show on the canvas: the pixels
// that differ from their row's first pixel (the background only changes
// from row to row), or null when there are none.
function shownRect() {
  const canvas = document.getElementById('belvo-screen');
  if (!canvas) return null;
  const {data, width, height} = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  let left = width, top = height, right = -1, bottom = -1;
  for (let y = 0; y < height; ++y) {
    const row = y * width * 4;
    for (let x = 1; x < width; ++x) {
      const at = row + x * 4;
      if (data[at] === data[row] && data[at + 1] === data[row + 1] && data[at + 2] === data[row + 2]) continue;
      left = Math.min(left, x), right = Math.max(right, x);
      top = Math.min(top, y), bottom = Math.max(bottom, y);
    }
  }
  return right < 0 ? null : {left, top, right: right + 1, bottom: bottom + 1};
}

// The trace's events so far, parsed.
const traced = (page) => page.evaluate(() => window.belvoTest.trace.map((line) => JSON.parse(line)));

// The card's number for the window of `class_name`, and its rectangle now.
function windowOf(events, class_name) {
  const created = events.find((event) => event.ev === 'create' && event.class === class_name);
  if (!created) return null;
  let rect = {x: created.x, y: created.y, w: created.w, h: created.h};
  for (const event of events)
    if (event.ev === 'move' && event.hwnd === created.hwnd) rect = {x: event.x, y: event.y, w: event.w, h: event.h};
  return {hwnd: created.hwnd, rect};
}

// Whether the canvas shows only the background at a point (its row's first pixel).
const backgroundAt = (x, y) => {
  const row = document.getElementById('belvo-screen').getContext('2d').getImageData(0, y, x + 1, 1).data;
  const at = x * 4;
  return row[at] === row[0] && row[at + 1] === row[1] && row[at + 2] === row[2];
};

withBrowser(name, {...screen, deadline_ms: 120000}, async (browser) => {
  const errors = [];
  const page = await openTab(browser, screen, errors);
  // Counts what is put on the canvas: nothing is to be drawn while nothing changes.
  await page.evaluateOnNewDocument(() => {
    window.belvoPuts = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function(...args) {
      ++window.belvoPuts;
      return put.apply(this, args);
    };
  });
  await page.goto('file://' + page_file + '?trace');
  await page.click('#sealed');
  // The heart waits 2 s in the middle, then drops onto the bottom in about 0.7 s.
  const opened = Date.now();
  // At rest once two looks 50 ms apart agree: the drop moves it every 30 ms.
  let before = null;
  const still = (heart) => {
    const same = rests(heart) && JSON.stringify(heart) === JSON.stringify(before);
    before = heart;
    return same;
  };
  const heart = await waitFor(() => page.evaluate(shownRect), still, 10000);
  await page.screenshot({path: path.join(shots, 'page-heart.png')});
  console.log('page-road: the heart shows at', JSON.stringify(heart), 'after', Date.now() - opened, 'ms');
  if (!heart) throw new Error('the heart does not rest at the bottom centre of the page within 10 s');
  // The next beat is more than 3 s away once it has landed.
  const puts_landed = await page.evaluate(() => window.belvoPuts);
  await sleep(1000);
  const puts_resting = await page.evaluate(() => window.belvoPuts) - puts_landed;
  console.log('page-road: drawings while the heart rests for 1 s:', puts_resting);
  if (puts_resting !== 0) throw new Error('the page is drawn while nothing changes');

  // The top-left corner of the heart's window shows nothing: the click goes
  // to no window, and the bubble (the card's answer to a click) stays still.
  const before_corner = await traced(page);
  const heart_window = windowOf(before_corner, 'BelvoWindow');
  const bubble_window = windowOf(before_corner, 'BelvoWindowMessage');
  if (!heart_window || !bubble_window) throw new Error('the trace shows no heart or no bubble window');
  const corner = {x: heart_window.rect.x + 1, y: heart_window.rect.y + 1};
  if (!await page.evaluate(backgroundAt, corner.x, corner.y))
    throw new Error(`the heart's window shows something at its corner ${JSON.stringify(corner)}`);
  await page.mouse.click(corner.x, corner.y);
  await sleep(600);
  const after_corner = (await traced(page)).slice(before_corner.length);
  const corner_input = after_corner.find((event) => event.ev === 'input' && event.x === corner.x && event.y === corner.y);
  const answered = after_corner.filter((event) => event.hwnd === bubble_window.hwnd);
  console.log('page-road: a click on the heart window\'s corner', JSON.stringify(corner), 'goes to window',
              corner_input ? corner_input.hwnd : '(no input traced)', '; the bubble\'s events after it:',
              answered.length);
  if (!corner_input || corner_input.hwnd !== 0 || answered.length > 0)
    throw new Error('a click on a transparent corner of the heart\'s window is taken');

  await page.mouse.click(Math.floor((heart.left + heart.right) / 2), Math.floor((heart.top + heart.bottom) / 2));
  const clicked = Date.now();
  // The bubble's trail shows 100 ms after the click, its body grows in 380 ms.
  const grows = await waitFor(() => page.evaluate(shownRect), (shown) => shown && shown.left < heart.left, 500);
  const grown_after = Date.now() - clicked;
  const bubble = await waitFor(() => page.evaluate(shownRect), (shown) => shown && shown.top < heart.top - 100, 3000);
  await sleep(200);  // the text comes with the last step
  await page.screenshot({path: path.join(shots, 'page-bubble.png')});
  console.log('page-road: after the click the card shows', JSON.stringify(bubble), '; it began to grow after',
              grown_after, 'ms');
  if (!grows) throw new Error('the bubble does not begin to grow within 500 ms of the click');
  if (!bubble) throw new Error('no bubble above the heart within 3 s of the click');
  const second = await openTab(browser, screen, errors, 'second tab: ');
  await second.goto('file://' + page_file);
  await second.click('#sealed');
  const elsewhere = await waitFor(() => second.$eval('#elsewhere', (line) => getComputedStyle(line).display !== 'none'),
                                  (shown) => shown, 10000);
  await sleep(500);  // a card that ran anyway would show by now
  const second_shows = await second.evaluate(shownRect);
  await second.screenshot({path: path.join(shots, 'page-second-tab.png')});
  console.log('page-road: the second tab says the card is open elsewhere:', elsewhere, '; shows', JSON.stringify(second_shows));
  if (!elsewhere || second_shows) throw new Error('the second tab runs a second card');
  if (errors.length > 0) throw new Error('the page reported: ' + errors.join('; '));
  console.log('page-road: shots in', path.join(shots, 'page-heart.png'), path.join(shots, 'page-bubble.png'), 'and',
              path.join(shots, 'page-second-tab.png'));
});
