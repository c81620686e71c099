#!/usr/bin/env node
// What belvo-card.html really plays: headless chromium plays the page into
// a private PulseAudio whose null sink's monitor is recorded (parec), as a
// person listens to the speakers, and the recording is set against the
// takes the card plays (the takes file the page was built from, raw): the
// first pass (sixteenths 50 to 127) from its first sound, the repeat
// (1 to 127) on the first pass's last frame, and the kiss after the 15th
// click on the heart.
//   tests/web/page-sound.js [PAGE [TAKES [WORK_DIR]]]
// Defaults: build-web/belvo-card.html, the takes beside it (res/card.takes),
// a fresh folder in /tmp that is removed at the end (one named is kept, with
// the recording as recording.wav). Needs `npm ci` here once (puppeteer-core),
// /usr/bin/chromium, pulseaudio, pactl and parec (scripts/install-deps
// webtest). Prints what it measured; exit status 1 when the page is silent,
// plays another sound than its takes, loses the seam, or no kiss follows the
// 15th click.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawn, spawnSync} = require('child_process');
const {root, sleep, waitFor, withBrowser, openTab} = require('./chromium.js');

const name = 'page-sound';
const page_file = path.resolve(process.argv[2] || path.join(root, 'build-web/belvo-card.html'));
const takes_file = path.resolve(process.argv[3] || path.join(path.dirname(page_file), 'res/card.takes'));
const kept_dir = process.argv[4] ? path.resolve(process.argv[4]) : null;
const work = kept_dir || fs.mkdtempSync(path.join(os.tmpdir(), 'belvo-page-sound-'));
fs.mkdirSync(work, {recursive: true});

// The window and its tabs, in CSS pixels.
const screen = {width: 1280, height: 1024};
const kRate = 44100;
const kHeard = 0.005;  // RMS of a sound a person hears (the tune's is about 0.03)
const framesOf = (seconds) => Math.round(seconds * kRate);
const msOf = (frames) => frames * 1000 / kRate;

// ---- Sounds as mono floats, full scale 1.0 ----

function rms(sound, from, count) {
  let sum = 0;
  for (let i = Math.max(from, 0); i < Math.min(from + count, sound.length); ++i) sum += sound[i] * sound[i];
  return count > 0 ? Math.sqrt(sum / count) : 0;
}

// The first frame at or after `from` where 10 ms windows reach `level` RMS, or -1.
function firstLoud(sound, from, level) {
  const window = framesOf(0.01);
  for (let at = Math.max(from, 0); at + window <= sound.length; at += window)
    if (rms(sound, at, window) >= level) return at;
  return -1;
}

// The normalised correlation of recording[t + lag] with reference[t] over
// [from, from + count) of the reference (1: the same sound).
function match(recording, reference, lag, from, count) {
  let xy = 0, xx = 0, yy = 0;
  for (let t = from; t < from + count; ++t) {
    const x = reference[t] || 0, y = recording[t + lag] || 0;
    xy += x * y, xx += x * x, yy += y * y;
  }
  return xx > 0 && yy > 0 ? xy / Math.sqrt(xx * yy) : 0;
}

// Where reference[from, from + count) lies in the recording: the lag L in
// [lag_min, lag_max] with recording[t + L] = reference[t], first on 1-ms
// loudness, then to the frame within 25 ms of that.
function align(recording, reference, from, count, lag_min, lag_max) {
  const step = framesOf(0.001);
  const envelope = (sound) => {
    const out = new Float64Array(Math.floor(sound.length / step));
    for (let i = 0; i < out.length; ++i) out[i] = rms(sound, i * step, step);
    return out;
  };
  const heard = envelope(recording), wanted = envelope(reference);
  const first = Math.floor(from / step), length = Math.floor(count / step);
  let coarse = {lag: lag_min, score: -Infinity};
  for (let lag = Math.ceil(lag_min / step); lag <= Math.floor(lag_max / step); ++lag) {
    let xy = 0, xx = 0, yy = 0;
    for (let i = first; i < first + length; ++i) {
      const x = wanted[i] || 0, y = heard[i + lag] || 0;
      xy += x * y, xx += x * x, yy += y * y;
    }
    const score = xx > 0 && yy > 0 ? xy / Math.sqrt(xx * yy) : 0;
    if (score > coarse.score) coarse = {lag: lag * step, score};
  }
  let best = {lag: coarse.lag, match: -Infinity};
  for (let lag = coarse.lag - framesOf(0.025); lag <= coarse.lag + framesOf(0.025); ++lag) {
    const m = match(recording, reference, lag, from, count);
    if (m > best.match) best = {lag, match: m};
  }
  return best;
}

// The recording with the tune taken away, in [from, to): 20 ms at a time,
// the tune where it fits best within 10 ms of `lag`, so that a gap of a few
// ms leaves no tune behind.
function beyondTune(recording, tune, lag, from, to) {
  const block = framesOf(0.02), reach = framesOf(0.01);
  const beyond = new Float32Array(recording.length);
  for (let at = Math.max(from, 0); at < Math.min(to, recording.length); at += block) {
    const last = Math.min(at + block, recording.length);
    let best = lag, least = Infinity;
    for (let near = lag - reach; near <= lag + reach; ++near) {
      let error = 0;
      for (let t = at; t < last; ++t) error += (recording[t] - (tune[t - near] || 0)) ** 2;
      if (error < least) least = error, best = near;
    }
    for (let t = at; t < last; ++t) beyond[t] = recording[t] - (tune[t - best] || 0);
  }
  return beyond;
}

// The takes file (platform/formats/takes_file.h): each take's play frames and its sound.
function readTakes(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.toString('latin1', 0, 4) !== 'BTAK') throw new Error(`${file} is not a takes file`);
  const takes = [];
  let at = 24;
  for (let take = 0; take < bytes.readUInt16LE(14); ++take) {
    const play = bytes.readUInt32LE(at + 16), frames = bytes.readUInt32LE(at + 20);
    const sound = new Float32Array(frames);
    for (let i = 0; i < frames; ++i)
      sound[i] = (bytes.readInt16LE(at + 24 + 4 * i) + bytes.readInt16LE(at + 26 + 4 * i)) / 65536;
    takes.push({play, sound});
    at += 24 + frames * 4;
  }
  return takes;
}

// The tune as the card plays it: the first take, then the second over and
// over, each from the previous play's end, with what earlier plays still
// ring under it.
function tuneOfTakes(takes, frames) {
  const tune = new Float32Array(frames);
  for (let start = 0, play = 0; start < frames; start += takes[Math.min(play, 1)].play, ++play) {
    const take = takes[Math.min(play, 1)];
    for (let i = 0; i < take.sound.length && start + i < frames; ++i) tune[start + i] += take.sound[i];
  }
  return tune;
}

// A 16-bit mono WAVE file at `rate` as floats.
function readWaveMono(file) {
  const bytes = fs.readFileSync(file);
  let at = 12, rate = 0, channels = 1, data = null;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4), size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') channels = bytes.readUInt16LE(at + 10), rate = bytes.readUInt32LE(at + 12);
    if (id === 'data') data = bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  const sound = new Float32Array(Math.floor(data.length / 2 / channels));
  for (let i = 0; i < sound.length; ++i) sound[i] = data.readInt16LE(2 * channels * i) / 32768;
  return {rate, sound};
}

// Linear resampling to kRate, as the card's mixer resamples a wave.
function resampled({rate, sound}) {
  const out = new Float32Array(Math.floor(sound.length * kRate / rate));
  for (let i = 0; i < out.length; ++i) {
    const at = i * rate / kRate, whole = Math.floor(at), part = at - whole;
    out[i] = sound[whole] * (1 - part) + (sound[whole + 1] || 0) * part;
  }
  return out;
}

function writeWaveMono(file, sound) {
  const data = Buffer.alloc(sound.length * 2);
  for (let i = 0; i < sound.length; ++i)
    data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(sound[i] * 32768))), 2 * i);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0), header.writeUInt32LE(36 + data.length, 4), header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16), header.writeUInt16LE(1, 20), header.writeUInt16LE(1, 22);
  header.writeUInt32LE(kRate, 24), header.writeUInt32LE(kRate * 2, 28), header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34), header.write('data', 36), header.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([header, data]));
}

// ---- The private sound server and its recorder ----

// Every process started here, killed by its pid at the end, however it ends.
const children = [];
function started(child) {
  children.push(child);
  return child;
}
function killChildren() {
  for (const child of children)
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}
// The folder too, unless it was named, when a signal or the deadline ends the test.
process.on('exit', () => {
  killChildren();
  if (!kept_dir) fs.rmSync(work, {recursive: true, force: true});
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));

const runtime = path.join(work, 'pulse-runtime');
const client = {
  PULSE_SERVER: 'unix:' + path.join(runtime, 'native'),
  PULSE_CLIENTCONFIG: path.join(work, 'client.conf'),
  PULSE_SINK: 'card',
};

// A user-level PulseAudio of its own: no configuration script, a null sink
// "card" and the native protocol on a socket in the test's folder; it never
// exits on idle. Run as root it warns and works as for any user.
async function startSoundServer() {
  fs.mkdirSync(runtime, {recursive: true, mode: 0o700});
  fs.mkdirSync(path.join(work, 'pulse-home'), {recursive: true, mode: 0o700});
  fs.writeFileSync(client.PULSE_CLIENTCONFIG, 'autospawn = no\n');
  const env = {...process.env, XDG_RUNTIME_DIR: runtime, HOME: path.join(work, 'pulse-home')};
  for (const name of ['DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'PULSE_SERVER']) delete env[name];
  const log = fs.openSync(path.join(work, 'pulseaudio.log'), 'w');
  const server = started(spawn('pulseaudio',
                               ['--daemonize=no', '--exit-idle-time=-1', '-n', '--disallow-exit', '--use-pid-file=no',
                                '--log-target=stderr', '--load=module-null-sink sink_name=card',
                                `--load=module-native-protocol-unix auth-anonymous=1 socket=${client.PULSE_SERVER.slice(5)}`],
                               {env, stdio: ['ignore', log, log]}));
  server.on('error', () => {});
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline && server.exitCode === null) {
    const info = spawnSync('pactl', ['info'], {env: {...process.env, ...client}, timeout: 5000});
    if (info.status === 0) return;
    await sleep(50);
  }
  throw new Error('PulseAudio did not start (Debian packages pulseaudio, pulseaudio-utils): ' +
                  fs.readFileSync(path.join(work, 'pulseaudio.log'), 'utf8'));
}

// The null sink's monitor, 44100 Hz stereo 16-bit, as it comes; frame 0 is
// the first frame parec got.
function startRecorder() {
  const parec = started(spawn('parec',
                              ['--raw', '--format=s16le', '--rate=44100', '--channels=2', '--latency-msec=10',
                               '--device=card.monitor'],
                              {env: {...process.env, ...client}, stdio: ['ignore', 'pipe', 'ignore']}));
  const chunks = [];
  let bytes = 0;
  parec.stdout.on('data', (chunk) => {
    chunks.push(chunk);
    bytes += chunk.length;
  });
  return {
    frames: () => Math.floor(bytes / 4),
    mono() {
      const all = Buffer.concat(chunks);
      const sound = new Float32Array(Math.floor(all.length / 4));
      for (let i = 0; i < sound.length; ++i) sound[i] = (all.readInt16LE(4 * i) + all.readInt16LE(4 * i + 2)) / 65536;
      return sound;
    },
  };
}

// The rectangle of what the card's windows show on the canvas, looked at
// every 4th pixel of every 4th row, so that the look does not hold up the
// page's sound: the pixels that differ from their row's first.
function shownRect() {
  const canvas = document.getElementById('belvo-screen');
  if (!canvas) return null;
  const {data, width, height} = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  let left = width, top = height, right = -1, bottom = -1;
  for (let y = 0; y < height; y += 4) {
    const row = y * width * 4;
    for (let x = 4; x < width; x += 4) {
      const at = row + x * 4;
      if (data[at] === data[row] && data[at + 1] === data[row + 1] && data[at + 2] === data[row + 2]) continue;
      left = Math.min(left, x), right = Math.max(right, x);
      top = Math.min(top, y), bottom = Math.max(bottom, y);
    }
  }
  return right < 0 ? null : {left, top, right: right + 1, bottom: bottom + 1};
}

// ---- The page heard ----

// The page opened in a new tab, `prepare` run in it before the page's own
// scripts; what it reports is kept: errors, and the lines of its own.
async function openPage(browser, prepare) {
  const said = {errors: [], lines: []};
  const page = await openTab(browser, screen, said.errors);
  page.on('console', (message) => {
    if (message.text().startsWith('belvo-card:')) said.lines.push(message.text());
  });
  if (prepare) await page.evaluateOnNewDocument(prepare);
  await page.goto('file://' + page_file);
  return {page, said};
}

// The heart at rest at the page's bottom, once two looks agree; null after 10 s.
async function restingHeart(page) {
  let before = null;
  return waitFor(() => page.evaluate(shownRect), (shown) => {
    const same = shown && shown.bottom >= screen.height - 40 && JSON.stringify(shown) === JSON.stringify(before);
    before = shown;
    return same;
  }, 10000);
}

// The card opened and heard: its tune from the start, 14 clicks on the
// heart, then a 15th, which brings the kiss, and the recording until 21 s
// after the tune began (the repeat a few seconds in).
async function listen(browser, recorder) {
  const {page, said} = await openPage(browser);
  const opened = recorder.frames();
  await page.click('#sealed');
  const tune_heard = await waitFor(() => firstLoud(recorder.mono(), opened, kHeard), (at) => at >= 0, 5000);
  if (tune_heard === null)
    throw new Error('no tune within 5 s of opening the card: ' + said.lines.concat(said.errors).join('; '));
  const heart = await restingHeart(page);
  if (!heart) throw new Error('the heart does not come to rest within 10 s');
  const x = Math.floor((heart.left + heart.right) / 2), y = Math.floor((heart.top + heart.bottom) / 2);
  for (let click = 1; click < 15; ++click) {
    await page.mouse.click(x, y);
    await sleep(100);
  }
  await sleep(500);
  const click_frame = recorder.frames();
  await page.mouse.click(x, y);
  const enough = tune_heard + framesOf(21);
  if (!(await waitFor(() => recorder.frames(), (frames) => frames >= enough, 40000)))
    throw new Error('the recording stopped');
  await page.close();  // and with it the card's Web Lock, for the next tab's card
  return {recording: recorder.mono(), opened, tune_heard, click_frame, said};
}

// Browsers the card cannot sound in: it runs silent, as on a machine
// without a sound device, and the page says why in one line.
const kSilentBrowsers = [
  {
    without: 'Web Audio',
    prepare: () => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    },
  },
  {
    without: 'an Ogg Vorbis decoder',
    prepare: () => {
      OfflineAudioContext.prototype.decodeAudioData = () =>
          Promise.reject(new DOMException('Unable to decode audio data', 'EncodingError'));
    },
  },
];

// The card opened there: the heart comes to rest and a click on it brings
// the bubble; the recording meanwhile, and what the page said.
async function openSilent(browser, recorder, {without, prepare}) {
  const {page, said} = await openPage(browser, prepare);
  const from = recorder.frames();
  await page.click('#sealed');
  const heart = await restingHeart(page);
  let bubble = null;
  if (heart) {
    await page.mouse.click(Math.floor((heart.left + heart.right) / 2), Math.floor((heart.top + heart.bottom) / 2));
    bubble = await waitFor(() => page.evaluate(shownRect), (shown) => shown && shown.top < heart.top - 100, 3000);
    await sleep(500);  // a kiss or a tune would be heard by now
  }
  await page.close();
  return {without, runs: heart !== null && bubble !== null, loudness: rms(recorder.mono(), from, recorder.frames() - from),
          said};
}

function judge({recording, opened, tune_heard, click_frame, said}, check) {
  const takes = readTakes(takes_file);
  if (takes.length < 2) throw new Error(`${takes_file}: the card plays two takes`);
  const tune = tuneOfTakes(takes, framesOf(40));
  const kiss = resampled(readWaveMono(path.join(root, 'res/kiss.wav')));
  const kiss_onset = firstLoud(kiss, 0, 0.05);
  if (kept_dir) writeWaveMono(path.join(work, 'recording.wav'), recording);

  console.log('page-sound: the page is', fs.statSync(page_file).size, 'bytes');
  console.log('page-sound: the tune first heard', msOf(tune_heard - opened).toFixed(0), 'ms after the click that',
              'opened the card');
  // The first pass: where the tune's first second lies in the recording.
  const tune_start = firstLoud(tune, 0, kHeard);
  const first = align(recording, tune, tune_start, framesOf(1), opened - tune_start, recording.length);
  check(first.match > 0.97, `the first second is not the first take's (match ${first.match.toFixed(4)})`);
  check(Math.abs(msOf(tune_heard - (first.lag + tune_start))) < 15, 'the tune is not heard from its first sound');
  check(rms(recording, opened, first.lag + tune_start - framesOf(0.02) - opened) < 0.001, 'a sound before the tune');

  // Half a second at a time, each aligned within 30 ms of the one before:
  // how alike the recording and the takes are, and how far the tune slipped
  // (a busy machine's audio thread late: a gap of a few ms). Left out: the
  // kiss, and the repeat's first moments, which are not heard (below).
  const seam = takes[0].play;
  const left_out = [[click_frame - first.lag - framesOf(0.2), click_frame - first.lag + kiss.length + framesOf(0.5)],
                    [seam - framesOf(0.1), seam + framesOf(0.3)]];
  const half = framesOf(0.5), windows = [];
  let lag = first.lag, slip = 0;
  const end = recording.length - first.lag - framesOf(1.1);
  for (let at = tune_start; at + half <= end; at += half) {
    if (left_out.some(([from, to]) => at + half > from && at < to)) continue;
    const here = align(recording, tune, at, half, lag - framesOf(0.03), lag + framesOf(0.03));
    lag = here.lag;
    slip = Math.max(slip, Math.abs(lag - first.lag));
    let signal = 0, noise = 0;
    for (let t = at; t < at + half; ++t) signal += tune[t] ** 2, noise += (recording[t + lag] - tune[t]) ** 2;
    windows.push({match: here.match, snr: 10 * Math.log10(signal / noise)});
  }
  const median = (values) => values.sort((x, y) => x - y)[Math.floor(values.length / 2)];
  const matches = windows.map((w) => w.match);
  const worst = Math.min(...matches), alike = matches.filter((m) => m > 0.97).length / matches.length;
  const median_match = median(matches), median_snr = median(windows.map((w) => w.snr));
  console.log('page-sound: against the takes, over', (windows.length / 2).toFixed(1), 's: match median',
              median_match.toFixed(4), ', worst', worst.toFixed(4), ',', (alike * 100).toFixed(0) + '% above 0.97;',
              'signal to difference median', median_snr.toFixed(1), 'dB; the tune slipped', msOf(slip).toFixed(1),
              'ms at most');
  // Vorbis at quality 4 keeps about 24 dB and a match of 0.998; silence,
  // another take or a shifted one keep none. A gap (a page too busy to feed
  // its sound) spoils a window or two.
  check(median_match > 0.99 && alike >= 0.9, "the recording is not the takes' sound");
  check(median_snr > 15, `the recording differs from the takes by ${median_snr.toFixed(1)} dB`);
  console.log('page-sound: RMS of the tune in its first 3 s: heard', rms(recording, first.lag + tune_start,
              framesOf(3)).toFixed(4), ', the takes', rms(tune, tune_start, framesOf(3)).toFixed(4));

  // The repeat: the second before the first pass's end and a second after
  // the repeat began; the second take starts on the first's last play frame.
  const before_seam = align(recording, tune, seam - framesOf(1.2), framesOf(1), lag - framesOf(0.5), lag + framesOf(0.5));
  const after_seam = align(recording, tune, seam + framesOf(0.3), framesOf(1), before_seam.lag - framesOf(0.5),
                           before_seam.lag + framesOf(0.5));
  const seam_ms = msOf(after_seam.lag - before_seam.lag);
  console.log('page-sound: the first pass heard', msOf(seam + after_seam.lag - first.lag).toFixed(1), 'ms (the',
              'take plays', msOf(seam).toFixed(1), 'ms); the seam', (seam_ms >= 0 ? '+' : '') + seam_ms.toFixed(1),
              'ms; match', before_seam.match.toFixed(4), 'before it,', after_seam.match.toFixed(4), 'after');
  check(before_seam.match > 0.97 && after_seam.match > 0.97, 'the repeat is not the second take');
  check(Math.abs(seam_ms) < 20, `the repeat does not start on the first pass's end (${seam_ms.toFixed(1)} ms)`);
  // The card starts the repeat when it is told the first pass's end has been
  // heard; by then the tape has run on by what the page's sound holds, and
  // the repeat takes over there, as from the seam (its first frames are
  // skipped, the first take's tail heard meanwhile). Where it took over:
  // the split of the stretch after the seam between the tail alone and the
  // tail with the repeat that leaves the least difference.
  const tail_only = (t) => takes[0].sound[t] || 0;
  let took_over = 0, least = Infinity, before_split = 0, after_split = 0;
  const stretch = framesOf(0.3), step = framesOf(0.001);
  for (let t = seam; t < seam + stretch; ++t) after_split += (recording[t + after_seam.lag] - tune[t]) ** 2;
  for (let split = 0; split <= stretch; split += step) {
    if (before_split + after_split < least) least = before_split + after_split, took_over = split;
    for (let t = seam + split; t < seam + split + step && t < seam + stretch; ++t) {
      before_split += (recording[t + after_seam.lag] - tail_only(t)) ** 2;
      after_split -= (recording[t + after_seam.lag] - tune[t]) ** 2;
    }
  }
  console.log('page-sound: the repeat took over', msOf(took_over).toFixed(0), 'ms after the seam (the end heard, the',
              'card told, the tape run on by what the page\'s sound holds)');
  check(took_over < framesOf(0.25), 'the card is told the first pass\'s end too late for the repeat to continue it');

  // The kiss: what the recording has beyond the tune around the 15th click.
  const at_click = align(recording, tune, click_frame - first.lag - framesOf(1.1), framesOf(1),
                         first.lag - framesOf(0.1), first.lag + framesOf(0.1));
  const beyond = beyondTune(recording, tune, at_click.lag, click_frame - framesOf(0.6), click_frame + framesOf(1.5));
  const quiet = rms(beyond, click_frame - framesOf(0.5), framesOf(0.45));
  const kiss_heard = firstLoud(beyond, click_frame - framesOf(0.5), 0.05);
  check(quiet < 0.01, `more than the tune before the 15th click (RMS ${quiet.toFixed(4)})`);
  check(kiss_heard >= 0, 'no kiss after the 15th click');
  if (kiss_heard >= 0) {
    const delay_ms = msOf(kiss_heard - click_frame - kiss_onset);
    const kiss_at = align(beyond, kiss, kiss_onset, framesOf(0.3), kiss_heard - kiss_onset - framesOf(0.05),
                          kiss_heard - kiss_onset + framesOf(0.05));
    console.log('page-sound: the kiss heard', delay_ms.toFixed(1), 'ms after the 15th click; match with kiss.wav',
                kiss_at.match.toFixed(4), '; beyond the tune before it: RMS', quiet.toFixed(4));
    // The card's answer, the node's buffer, the context's latency and the recorder's.
    check(delay_ms > 0 && delay_ms < 400, `the kiss is heard ${delay_ms.toFixed(0)} ms after the 15th click`);
    check(kiss_at.match > 0.9, 'what follows the 15th click is not the kiss');
  }
  check(said.lines.length === 0, 'the page said: ' + said.lines.join('; '));
  check(said.errors.length === 0, 'the page reported: ' + said.errors.join('; '));
}

function judgeSilent({without, runs, loudness, said}, check) {
  console.log(`page-sound: without ${without} the card runs: ${runs}; RMS of the recording`, loudness.toFixed(5),
              '; the page said:', said.lines.join(' | ') || 'nothing');
  check(runs, `without ${without} the card does not run`);
  check(loudness < 0.001, `without ${without} the card is heard`);
  check(said.lines.length === 1 && said.lines[0].endsWith('the card is silent'),
        `without ${without} the page does not say once why the card is silent`);
  check(said.errors.length === 0, `without ${without} the page reported: ` + said.errors.join('; '));
}

// The page heard, then the silent browsers, in one browser that plays into
// the test's PulseAudio; throws what does not hold.
async function run(browser, recorder) {
  const failures = [];
  const check = (holds, text) => {
    if (!holds) failures.push(text);
  };
  judge(await listen(browser, recorder), check);
  for (const silent of kSilentBrowsers) judgeSilent(await openSilent(browser, recorder, silent), check);
  if (failures.length > 0) throw new Error(failures.join('; '));
  console.log('page-sound: the page plays its takes and the kiss');
}

(async () => {
  try {
    await startSoundServer();
    const recorder = startRecorder();
    if (!(await waitFor(() => recorder.frames(), (frames) => frames >= framesOf(0.1), 5000)))
      throw new Error('parec records nothing (Debian package pulseaudio-utils)');
    await withBrowser(name, {...screen, deadline_ms: 180000, env: client, audio: true},
                      (browser) => run(browser, recorder));
  } finally {
    killChildren();
    if (!kept_dir) fs.rmSync(work, {recursive: true, force: true});
  }
})().catch((error) => {
  console.error('page-sound:', error.message);
  process.exit(1);
});
