#!/usr/bin/env node
// Opens belvo-card.html from file:// in headless chromium, opens the sealed
// card, and shoots the page on the card's first road: the heart resting,
// then the bubble with the first text after a click on the heart; a second
// tab opened meanwhile says the card is open elsewhere and shows no card.
//   tests/web/page-road.js [PAGE [SHOT_DIR]]
// Defaults: build-web/belvo-card.html and /tmp. Needs `npm ci` here once
// (puppeteer-core) and /usr/bin/chromium (scripts/install-deps webtest).
// Exit status 1 when the page reports an error, the heart is not where it
// rests, the page is drawn while the heart rests, no bubble comes, or the
// second tab runs a card.
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '../..');
const page_file = path.resolve(process.argv[2] || path.join(root, 'build-web/belvo-card.html'));
const shots = path.resolve(process.argv[3] || '/tmp');
fs.mkdirSync(shots, {recursive: true});
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Looks at `probe()` every 50 ms until `done(value)` holds; the last value,
// or null once `within_ms` have passed without it.
async function waitFor(probe, done, within_ms) {
  const deadline = Date.now() + within_ms;
  for (;;) {
    const value = await probe();
    if (done(value)) return value;
    if (Date.now() >= deadline) return null;
    await sleep(50);
  }
}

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

(async () => {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--window-size=1280,1024'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args});
  const errors = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 1024});
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });
    // Counts what is put on the canvas: nothing is to be drawn while nothing changes.
    await page.evaluateOnNewDocument(() => {
      window.belvoPuts = 0;
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function(...args) {
        ++window.belvoPuts;
        return put.apply(this, args);
      };
    });
    await page.goto('file://' + page_file);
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
    await page.mouse.click(Math.floor((heart.left + heart.right) / 2), Math.floor((heart.top + heart.bottom) / 2));
    const clicked = Date.now();
    // The bubble's trail shows 100 ms after the click, its body grows in 380 ms.
    const grows = await waitFor(() => page.evaluate(shownRect), (shown) => shown && shown.left < heart.left, 3000);
    const grown_after = Date.now() - clicked;
    const bubble = await waitFor(() => page.evaluate(shownRect), (shown) => shown && shown.top < heart.top - 100, 3000);
    await sleep(200);  // the text comes with the last step
    await page.screenshot({path: path.join(shots, 'page-bubble.png')});
    console.log('page-road: after the click the card shows', JSON.stringify(bubble), '; it began to grow after',
                grown_after, 'ms');
    if (!grows || !bubble) throw new Error('no bubble above the heart within 3 s of the click');
    const second = await browser.newPage();
    await second.setViewport({width: 1280, height: 1024});
    second.on('pageerror', (error) => errors.push('second tab: ' + String(error)));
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
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error('page-road:', error.message);
  process.exit(1);
});
