#!/usr/bin/env node
// A card of one's own as a page: the belvo-card.html that `make card
// CARD=examples/cards/english` writes, from file:// in headless chromium.
//   - the page speaks the card's language: lang "en", its title and the
//     sealed card's line in English;
//   - clicked through, the page shows the card's sixteen texts and its
//     farewell as the same card's belvo3-sim does: the bubble with its text
//     within 2 levels a channel, 3 s at most after each click (after the
//     photo has faded, where a text brings it); canvas-match.js compares
//     across the two backgrounds;
//   - the card ends 5 s after the farewell and the canvas is clear.
//   tests/web/card-page.js PAGE [SIM [SHOT_DIR]]
// SIM: the same card's belvo3-sim (beside PAGE, as make card leaves them).
// The shots card-page-first.png, card-page-photo.png (as the photo shows),
// card-page-farewell.png go to SHOT_DIR (/tmp) for a person to look at. Needs `npm ci` here once
// (puppeteer-core) and /usr/bin/chromium. Exit status 1 when any of it does
// not hold or the page reports an error.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const {waitFor, withBrowser, openTab} = require('./chromium.js');
const {decode} = require('./png-compare.js');
const {look, readCanvas, distance, differingRect} = require('./canvas-match.js');

const name = 'card-page';
if (!process.argv[2]) {
  console.error('usage: tests/web/card-page.js PAGE [SIM [SHOT_DIR]]');
  process.exit(2);
}
const page_file = path.resolve(process.argv[2]);
const sim = path.resolve(process.argv[3] || path.join(path.dirname(page_file), 'belvo3-sim'));
const shots = path.resolve(process.argv[4] || '/tmp');
fs.mkdirSync(shots, {recursive: true});
const screen = {width: 1280, height: 1024};
const tolerance = 2;
// What the English card's page says before the card starts.
const words = {lang: 'en', title: 'A valentine', sealed: 'Open your valentine'};
// Sixteen left clicks, one text each (the fifteenth and sixteenth bring the
// photo), then a right click for the farewell; the shots a person looks at.
const clicks = [...Array(16).keys()].map((i) => ({button: 'left', text: i + 1}));
clicks.push({button: 'right', text: 'farewell'});
const kept = {1: 'first', farewell: 'farewell'};
const photo = 15;

// The headless road: the heart at rest, then every click 3 s after the last
// at `point`, each shot 1.5 s after its click (the bubble grown, the photo
// faded out), the first at 3 s.
function simShots(point, work) {
  const lines = [`2900 shot ${path.join(work, 'rest.png')}`];
  clicks.forEach((click, i) => {
    const at = 3000 * (i + 1);
    lines.push(`${at} ${click.button === 'left' ? 'lclick' : 'rclick'} ${point.x} ${point.y}`);
    lines.push(`${at + 1500} shot ${path.join(work, `text-${i}.png`)}`);
  });
  fs.writeFileSync(path.join(work, 'road'), lines.join('\n') + '\n');
  const run = spawnSync(sim, ['--screen', `${screen.width}x${screen.height}`, '--workarea',
                              `0,0,${screen.width},${screen.height}`, '--script', path.join(work, 'road'), '--until',
                              String(3000 * clicks.length + 2000), '--no-audio'],
                        {env: {...process.env, XDG_RUNTIME_DIR: work}, timeout: 60000, encoding: 'utf8'});
  if (run.status !== 0) throw new Error(`${sim}: status ${run.status}: ${run.stderr}`);
  return {rest: decode(path.join(work, 'rest.png')), texts: clicks.map((_, i) => decode(path.join(work, `text-${i}.png`)))};
}

async function road(browser, work) {
  const errors = [];
  const page = await openTab(browser, {...screen, deviceScaleFactor: 1}, errors);
  await page.goto('file://' + page_file);
  const said = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    sealed: document.getElementById('sealed').textContent,
  }));
  console.log('card-page: the page says', JSON.stringify(said));
  if (JSON.stringify(said) !== JSON.stringify(words)) throw new Error(`the page does not say ${JSON.stringify(words)}`);
  await page.click('#sealed');
  let before = null;
  const seen = await waitFor(() => page.evaluate(look), (now) => {
    const same = now && now.shown && now.shown.bottom >= screen.height - 32 && JSON.stringify(now) === JSON.stringify(before);
    before = now;
    return same;
  }, 10000);
  if (!seen) throw new Error('the heart does not come to rest at the bottom within 10 s');
  const heart = seen.shown;
  const point = {x: Math.floor((heart.left + heart.right) / 2), y: Math.floor((heart.top + heart.bottom) / 2)};
  const {rest, texts} = simShots(point, work);
  for (const [i, click] of clicks.entries()) {
    // Where the text shows: what differs from the resting heart. The heart
    // beats on its own clock, so its pixels are left out.
    const rect = differingRect(rest, texts[i]);
    if (!rect) throw new Error(`text ${click.text}: the headless card shows nothing for it`);
    await page.mouse.click(point.x, point.y, {button: click.button});
    const clicked = Date.now();
    if (click.text === photo) {
      await new Promise((resolve) => setTimeout(resolve, 150));  // it fades out in 0.9 s
      await page.screenshot({path: path.join(shots, 'card-page-photo.png')});
    }
    let last = null;
    const matched = await waitFor(async () => {
      last = distance(await readCanvas(page, rect), texts[i], tolerance, heart);
      return last;
    }, (result) => result.over === 0, 3000);
    console.log(`card-page: text ${click.text} in ${JSON.stringify(rect)}: largest difference ` +
                `${last.largest.toFixed(1)}, ${last.over} pixels over ${tolerance}, after ${Date.now() - clicked} ms`);
    if (kept[click.text]) await page.screenshot({path: path.join(shots, `card-page-${kept[click.text]}.png`)});
    if (!matched) throw new Error(`text ${click.text}: the page does not show what belvo3-sim shows within 3 s`);
  }
  const cleared = await waitFor(() => page.evaluate(look), (now) => now && !now.shown, 8000);
  console.log('card-page: the canvas is clear after the farewell:', Boolean(cleared));
  if (!cleared) throw new Error('the card does not end within 8 s of the farewell');
  if (errors.length > 0) throw new Error('the page reported: ' + errors.join('; '));
}

withBrowser(name, {...screen, deadline_ms: 240000}, async (browser) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'card-page-'));
  fs.chmodSync(work, 0o700);
  try {
    await road(browser, work);
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log('card-page: shots in', shots, '(card-page-*.png)');
});
