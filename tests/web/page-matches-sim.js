#!/usr/bin/env node
// The page runs the card as belvo3-sim does: belvo-card.html in its test
// mode (?test, platform/display/web/README.md) in headless chromium and the
// native belvo3-sim go the same roads on the same screen, 1920x1040 with
// all of it the work area (the page's viewport; belvo3-sim --screen 1920x1040
// --workarea 0,0,1920,1040), both silent (--no-audio; the page's tape is
// inaudible). Their traces must be the same event for event, the card's text
// addresses and the private folder's place aside, their exit statuses the
// same, and their shots within 2 levels a channel: the test mode paints
// belvo3-sim's sky under the windows, so whole screens compare; after a
// resize to a smaller page, with the top-left of belvo3-sim's screen.
//   tests/web/page-matches-sim.js [PAGE [NATIVE_SIM [WORK_DIR]]]
// Defaults: build-web/belvo-card.html, build/src/belvo3-sim and a fresh
// temporary folder, kept when something differs (or when named). Exit
// status 1 when the runs differ, 2 when something it needs is missing.
'use strict';
const child_process = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {root, need, waitFor, withBrowser, openTab} = require('./chromium');
const png = require('./png-compare');

const name = 'page-matches-sim';
const page_file = path.resolve(process.argv[2] || path.join(root, 'build-web/belvo-card.html'));
const native = path.resolve(process.argv[3] || path.join(root, 'build/src/belvo3-sim'));
need(name, [[page_file, 'make web'], [native, 'make build']]);
const work = path.resolve(process.argv[4] || fs.mkdtempSync(path.join(os.tmpdir(), `${name}.`)));
fs.mkdirSync(work, {recursive: true});

const screen = {width: 1920, height: 1040};
const until_ms = 60000;
const roads = [
  // The preview's road with shots a person would look at: the heart waiting
  // and landed, the bubble, the photo with its kiss, the farewell.
  {name: 'preview', road: path.join(root, 'scripts/preview.road'),
   shots: ['1000 waiting', '2700 landed', '3500 bubble', '21500 photo', '23500 farewell']},
  // The edges, with their shots in them (tests/web/roads/).
  {name: 'early-clicks', road: path.join(__dirname, 'roads/early-clicks.road'), shots: []},
  {name: 'quick-clicks', road: path.join(__dirname, 'roads/quick-clicks.road'), shots: []},
  {name: 'resize', road: path.join(__dirname, 'roads/resize.road'), shots: []},
  {name: 'photo-again', road: path.join(__dirname, 'roads/photo-again.road'), shots: []},
];

// The road's actions and its extra shots in the order of their times, a shot
// after the action of its time.
function script(road) {
  const lines = fs.readFileSync(road.road, 'utf8').split('\n').filter((line) => !/^\s*(#|$)/.test(line));
  for (const shot of road.shots) lines.push(shot.replace(' ', ' shot ') + '.png');
  const time = (line) => Number(line.trim().split(/\s+/)[0]);
  return lines.map((line, at) => ({line, at})).sort((a, b) => time(a.line) - time(b.line) || a.at - b.at)
      .map(({line}) => line + '\n').join('');
}
const shotNames = (text) => text.split('\n').map((line) => line.trim().split(/\s+/))
                                .filter((words) => words[1] === 'shot').map((words) => ({ms: words[0], file: words[2]}));

// The trace with what differs between any two runs made equal: the card's
// UM_SETTEXT (WM_USER + 4 = 1028) carries its text's address in wParam, and
// files are written in the private folder, whose place depends on the user
// and the environment. Counts how many of each it replaced.
function comparable(lines, counts) {
  return lines.map((line) => line.replace(/("msg":1028,"wparam":)[1-9][0-9]*/, (_, key) => {
    ++counts.addresses;
    return key + 'ADDRESS';
  }).replace(/("path":")[^"]*\/(?=[^"/]*")/, (_, key) => {
    ++counts.places;
    return key + 'PRIVATE/';
  }));
}

// belvo3-sim on the road, in a folder of its own where its shots land.
function runNative(road, script_file) {
  const folder = path.join(work, 'native', road.name);
  fs.mkdirSync(path.join(folder, 'tmp'), {recursive: true});
  const env = {...process.env, TMPDIR: path.join(folder, 'tmp')};
  delete env.XDG_RUNTIME_DIR;
  const run = child_process.spawnSync(native, ['--no-audio', '--screen', `${screen.width}x${screen.height}`,
                                               '--workarea', `0,0,${screen.width},${screen.height}`,
                                               '--until', String(until_ms), '--script', script_file,
                                               '--trace', 'trace.jsonl'],
                                      {cwd: folder, env, timeout: 60000, encoding: 'utf8'});
  if (run.error) throw new Error(`belvo3-sim on ${road.name}: ${run.error.message}`);
  if (run.stderr) process.stderr.write(run.stderr);
  const trace = fs.readFileSync(path.join(folder, 'trace.jsonl'), 'utf8').split('\n').filter((line) => line);
  return {status: run.status, trace, folder};
}

// The page in its test mode on the road: its trace, status and shots (saved as PNG files).
async function runPage(browser, road, text) {
  const folder = path.join(work, 'page', road.name);
  fs.mkdirSync(folder, {recursive: true});
  const errors = [];
  const tab = await openTab(browser, screen, errors);
  try {
    const query = `?test&until=${until_ms}&script=${encodeURIComponent(text)}`;
    await tab.goto('file://' + page_file + query);
    const done = await waitFor(() => tab.evaluate(() => Boolean(window.belvoTest && window.belvoTest.done)),
                               (value) => value, 120000);
    if (!done) throw new Error(`the page's run of ${road.name} does not end within 120 s`);
    const result = await tab.evaluate(() => ({
      trace: window.belvoTest.trace,
      status: window.belvoTest.status,
      problem: window.belvoTest.problem,
      shots: Object.keys(window.belvoTest.shots),
    }));
    if (result.problem) throw new Error(`the page refuses the road ${road.name}: ${result.problem}`);
    for (const shot of result.shots) {
      const url = await tab.evaluate((shot) => window.belvoTest.shots[shot], shot);
      fs.writeFileSync(path.join(folder, shot), Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
    }
    if (errors.length > 0) throw new Error(`the page reported on ${road.name}: ` + errors.join('; '));
    return {...result, folder};
  } finally {
    await tab.close();
  }
}

// Prints how the two runs of a road compare; false when they differ.
function compareRuns(road, text, native_run, page_run) {
  let same = true;
  if (native_run.status !== page_run.status) {
    console.log(`${road.name}: exit status ${native_run.status} natively, ${page_run.status} on the page`);
    same = false;
  }
  const counts = {addresses: 0, places: 0};
  const ours = comparable(native_run.trace, counts);
  const theirs = comparable(page_run.trace, {addresses: 0, places: 0});
  const first = ours.findIndex((line, at) => line !== theirs[at]);
  if (first < 0 && ours.length === theirs.length) {
    console.log(`${road.name}: trace identical but for ${counts.addresses} text addresses and ${counts.places}` +
                ` file places (${ours.length} events, the last ${JSON.parse(ours[ours.length - 1]).ev},` +
                ` exit status ${native_run.status})`);
  } else {
    const at = first < 0 ? Math.min(ours.length, theirs.length) : first;
    console.log(`${road.name}: traces differ from event ${at + 1} on (${ours.length} natively, ${theirs.length} on the page):`);
    for (let i = at; i < at + 5 && (i < ours.length || i < theirs.length); ++i) {
      console.log(`  native ${ours[i] || '(none)'}\n  page   ${theirs[i] || '(none)'}`);
    }
    same = false;
  }
  for (const shot of shotNames(text)) {
    const page_shot = path.join(page_run.folder, shot.file);
    if (!fs.existsSync(page_shot)) {
      console.log(`${road.name}: shot ${shot.ms} ms (${shot.file}): the page took none`);
      same = false;
      continue;
    }
    const theirs_shot = png.opaqueRgb(png.decode(page_shot));
    let ours_shot = png.decode(path.join(native_run.folder, shot.file));
    if (!theirs_shot) {
      console.log(`${road.name}: shot ${shot.ms} ms (${shot.file}): the page's canvas is not opaque`);
      same = false;
      continue;
    }
    const smaller = theirs_shot.width < ours_shot.width || theirs_shot.height < ours_shot.height;
    if (smaller) ours_shot = png.topLeft(ours_shot, theirs_shot.width, theirs_shot.height);
    const difference = png.compare(ours_shot, theirs_shot);
    if (!difference) {
      console.log(`${road.name}: shot ${shot.ms} ms (${shot.file}): ${theirs_shot.width}x${theirs_shot.height}` +
                  ` on the page against ${ours_shot.width}x${ours_shot.height}`);
      same = false;
      continue;
    }
    const where = smaller ? ', the top-left of belvo3-sim\'s screen' : '';
    console.log(`${road.name}: shot ${shot.ms} ms (${shot.file}): ${png.describe(theirs_shot, difference)}${where}`);
    if (difference.largest > 2) same = false;
  }
  return same;
}

withBrowser(name, {...screen, deadline_ms: 280000}, async (browser) => {
  let same = true;
  for (const road of roads) {
    const text = script(road);
    const script_file = path.join(work, `${road.name}.script`);
    fs.writeFileSync(script_file, text);
    const native_run = runNative(road, script_file);
    const page_run = await runPage(browser, road, text);
    same = compareRuns(road, text, native_run, page_run) && same;
  }
  if (!same) throw new Error(`the page differs from belvo3-sim; the runs are in ${work}`);
  console.log(`${name}: the page runs the card as belvo3-sim does`);
  if (!process.argv[4]) fs.rmSync(work, {recursive: true, force: true});
});
