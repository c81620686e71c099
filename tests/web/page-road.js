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
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '../..');
const page_file = path.resolve(process.argv[2] || path.join(root, 'build-web/belvo-card.html'));
const shots = path.resolve(process.argv[3] || '/tmp');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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
    await sleep(3000);
    const heart = await page.evaluate(shownRect);
    await page.screenshot({path: path.join(shots, 'page-heart.png')});
    console.log('page-road: the heart shows at', JSON.stringify(heart));
    if (!heart) throw new Error('the card shows nothing 3 s after the sealed card was opened');
    // It rests on the bottom of the page, in the middle.
    const middle = (heart.left + heart.right) / 2;
    if (Math.abs(middle - 640) > 2 || heart.bottom > 1024 || heart.bottom < 1024 - 32)
      throw new Error('the heart does not rest at the bottom centre of the page');
    const puts_landed = await page.evaluate(() => window.belvoPuts);
    await sleep(1000);
    const puts_resting = await page.evaluate(() => window.belvoPuts) - puts_landed;
    console.log('page-road: drawings while the heart rests for 1 s:', puts_resting);
    if (puts_resting !== 0) throw new Error('the page is drawn while nothing changes');
    await page.mouse.click(Math.floor((heart.left + heart.right) / 2), Math.floor((heart.top + heart.bottom) / 2));
    await sleep(600);
    const bubble = await page.evaluate(shownRect);
    await page.screenshot({path: path.join(shots, 'page-bubble.png')});
    console.log('page-road: after the click the card shows', JSON.stringify(bubble));
    if (!bubble || bubble.top > heart.top - 100) throw new Error('no bubble above the heart after the click');
    const second = await browser.newPage();
    await second.setViewport({width: 1280, height: 1024});
    second.on('pageerror', (error) => errors.push('second tab: ' + String(error)));
    await second.goto('file://' + page_file);
    await second.click('#sealed');
    await sleep(1000);
    const elsewhere = await second.$eval('#elsewhere', (line) => getComputedStyle(line).display !== 'none');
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
