#!/usr/bin/env node
// The page on a dense screen: headless chromium at a devicePixelRatio of 2
// and of 1.5 (puppeteer's deviceScaleFactor), the page opened from file://.
// The card sees the window's CSS size at 96 dpi and the display grows its
// pictures by the ratio, as a scaled desktop does; so the canvas has the
// screen's own pixels and shows, with the heart at rest, what
// `belvo3-sim --scale RATIO` shows on a screen of those pixels. For each
// road of the table:
//   - the canvas has round(CSS size x ratio) pixels and is shown at the CSS size;
//   - its pixels match the headless shot of the resting heart within 2 levels
//     a channel (the backgrounds differ: a pixel's window part is compared,
//     its alpha found from how the two backgrounds show through it);
//   - the ratio changes with the page open (as on another screen): the
//     canvas takes the new ratio's pixels and matches the shot at that one;
//   - a click at the heart's middle, in CSS pixels, grows the bubble.
//   tests/web/page-scale.js PAGE [SIM [SHOT_DIR]]
// SIM: the native belvo3-sim (build/src/belvo3-sim); the page's shots for a
// person to look at go to SHOT_DIR (/tmp), page-scale-RATIO.png. Needs `npm
// ci` here once (puppeteer-core) and /usr/bin/chromium. Exit status 1 when
// any of it does not hold or the page reports an error.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const {root, waitFor, withBrowser, openTab} = require('./chromium.js');
const {decode} = require('./png-compare.js');
const {look, readCanvas, distance} = require('./canvas-match.js');

const name = 'page-scale';
if (!process.argv[2]) {
  console.error('usage: tests/web/page-scale.js PAGE [SIM [SHOT_DIR]]');
  process.exit(2);
}
const page_file = path.resolve(process.argv[2]);
const sim = path.resolve(process.argv[3] || path.join(root, 'build/src/belvo3-sim'));
const shots = path.resolve(process.argv[4] || '/tmp');
fs.mkdirSync(shots, {recursive: true});

// The window in CSS pixels; the card sees it as its screen and work area.
const css = {width: 800, height: 600};
// Opened at one ratio, then moved to the other.
const roads = [{opened: 2, then: 1.5}, {opened: 1.5, then: 2}];
const tolerance = 2;

// The headless shots of the same card on a screen of the canvas's pixels,
// scaled by `ratio`: the heart at rest (4 s), and in its beat (6.15 s), the
// moment a slow page may be caught in.
function simShots(ratio, width, height, work) {
  const script = path.join(work, `road-${ratio}`);
  const rest = path.join(work, `rest-${ratio}.png`), beat = path.join(work, `beat-${ratio}.png`);
  fs.writeFileSync(script, `4000 shot ${rest}\n6150 shot ${beat}\n`);
  const run = spawnSync(sim, ['--screen', `${width}x${height}`, '--workarea', `0,0,${width},${height}`, '--scale',
                              String(ratio), '--script', script, '--until', '6200', '--no-audio'],
                        {env: {...process.env, XDG_RUNTIME_DIR: work}, timeout: 60000, encoding: 'utf8'});
  if (run.status !== 0) throw new Error(`${sim} --scale ${ratio}: status ${run.status}: ${run.stderr}`);
  return [decode(rest), decode(beat)];
}

// Resting: two looks 50 ms apart agree, and the heart stands on the bottom edge.
function resting(width, height, ratio) {
  let before = null;
  return (seen) => {
    const same = seen && seen.width === width && seen.height === height && seen.shown &&
                 seen.shown.bottom >= height - 32 * ratio && JSON.stringify(seen) === JSON.stringify(before);
    before = seen;
    return same;
  };
}

// The page at `ratio` against the headless shots; throws when it differs.
async function holdAgainstSim(page, ratio, work, label) {
  const width = Math.round(css.width * ratio), height = Math.round(css.height * ratio);
  const seen = await waitFor(() => page.evaluate(look), resting(width, height, ratio), 10000);
  if (!seen) throw new Error(`${label}: no heart at rest on a canvas of ${width}x${height} within 10 s`);
  if (seen.css_width !== css.width || seen.css_height !== css.height)
    throw new Error(`${label}: the canvas is shown at ${seen.css_width}x${seen.css_height} CSS pixels`);
  const canvas = await readCanvas(page, {left: 0, top: 0, right: width, bottom: height});
  await page.screenshot({path: path.join(shots, `page-scale-${ratio}.png`)});
  const [rest, beat] = simShots(ratio, width, height, work);
  const best = [distance(canvas, rest, tolerance), distance(canvas, beat, tolerance)].sort(
      (a, b) => a.over - b.over || a.largest - b.largest)[0];
  console.log(`page-scale: ${label}: canvas ${width}x${height}, the heart at ${JSON.stringify(seen.shown)}; against ` +
              `belvo3-sim --scale ${ratio}: largest difference ${best.largest.toFixed(1)}, ${best.over} pixels over ` +
              `${tolerance}, ${best.card} pixels of the card`);
  // The heart grown by the ratio covers about 223 x 200 x ratio² pixels, some of them clear.
  if (best.card < 20000 * ratio * ratio) throw new Error(`${label}: the headless shot shows no heart`);
  if (best.over > 0) throw new Error(`${label}: the canvas differs from the headless shot`);
  return seen.shown;
}

// One road in a tab of its own, closed at the end with the card's Web Lock,
// for the next road's card.
async function road(browser, {opened, then}, work) {
  const errors = [];
  const page = await openTab(browser, {...css, deviceScaleFactor: opened}, errors);
  try {
    await page.goto('file://' + page_file);
    await page.click('#sealed');
    await holdAgainstSim(page, opened, work, `opened at ${opened}`);
    await page.setViewport({...css, deviceScaleFactor: then});
    // A browser on a screen draws frames all the time; headless chromium
    // draws one (and so looks at its media queries again) when asked.
    await page.screenshot({path: path.join(shots, `page-scale-${opened}-to-${then}.png`)});
    const heart = await holdAgainstSim(page, then, work, `${opened}, then ${then}`);
    // The heart's middle in CSS pixels; the bubble grows to its left.
    await page.mouse.click((heart.left + heart.right) / 2 / then, (heart.top + heart.bottom) / 2 / then);
    const bubble = await waitFor(() => page.evaluate(look), (seen) => seen && seen.shown && seen.shown.left < heart.left,
                                 3000);
    if (!bubble) throw new Error(`${opened}, then ${then}: a click at the heart's middle grows no bubble within 3 s`);
    console.log(`page-scale: ${opened}, then ${then}: the click at the heart's middle grows the bubble, shown at`,
                JSON.stringify(bubble.shown));
    if (errors.length > 0) throw new Error('the page reported: ' + errors.join('; '));
  } finally {
    await page.close();
  }
}

withBrowser(name, {...css, deadline_ms: 240000}, async (browser) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'page-scale-'));
  fs.chmodSync(work, 0o700);
  try {
    for (const each of roads) await road(browser, each, work);
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log('page-scale: shots in', shots, '(page-scale-*.png)');
});
