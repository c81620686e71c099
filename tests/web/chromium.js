// Headless chromium for the page's tests through puppeteer-core: Debian's
// /usr/bin/chromium with a profile folder of the test's own, both gone when
// the test ends, on a signal or at its deadline too; waits that end at a
// deadline; and a clear failure when the web build or the packages are missing.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '../..');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Ends the test with status 2 and one line when a file it needs is missing.
function need(name, files) {
  for (const [file, how] of files) {
    if (!fs.existsSync(file)) {
      console.error(`${name}: ${file} is missing (${how})`);
      process.exit(2);
    }
  }
}

// puppeteer-core, or status 2 with how to get it.
function puppeteer(name) {
  try {
    return require('puppeteer-core');
  } catch (error) {
    console.error(`${name}: puppeteer-core is missing (scripts/install-deps webtest, then npm ci in tests/web)`);
    process.exit(2);
  }
}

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

// Runs `body(browser)` with a browser of its own, whose window is
// `width` x `height`, its environment the test's with `env`'s variables set,
// and muted unless `audio`; the browser and its profile are gone afterwards,
// also when the process exits early, and the process ends with status 1
// after `deadline_ms` or on SIGINT, SIGTERM or SIGHUP. Fails with the message
// of what `body` throws.
async function withBrowser(name, {width, height, deadline_ms, env, audio = false}, body) {
  need(name, [['/usr/bin/chromium', 'scripts/install-deps webtest']]);
  const driver = puppeteer(name);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `${name}-profile.`));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--window-size=${width},${height}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser = null;
  const removeAll = () => {
    if (browser && browser.process()) browser.process().kill('SIGKILL');
    fs.rmSync(profile, {recursive: true, force: true});
  };
  const abandon = (why) => {
    console.error(`${name}: ${why}`);
    removeAll();
    process.exit(1);
  };
  const deadline = setTimeout(() => abandon(`not done within ${deadline_ms / 1000} s`), deadline_ms);
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => abandon(`ended by ${signal}`));
  // A test's own process.exit (on a signal it handles first, say) ends here too.
  process.on('exit', removeAll);
  try {
    browser = await driver.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      userDataDir: profile,
      args,
      ...(env ? {env: {...process.env, ...env}} : {}),
      // Puppeteer mutes the browser unless told not to.
      ...(audio ? {ignoreDefaultArgs: ['--mute-audio']} : {}),
      handleSIGINT: false,
      handleSIGTERM: false,
      handleSIGHUP: false,
    });
    await body(browser);
  } catch (error) {
    console.error(`${name}: ${error.message}`);
    process.exitCode = 1;
  } finally {
    clearTimeout(deadline);
    if (browser) await browser.close().catch(() => {});
    removeAll();
    process.removeListener('exit', removeAll);
  }
}

// A new tab of `width` x `height` CSS pixels at a devicePixelRatio of
// `deviceScaleFactor`, whose errors land in `errors`.
async function openTab(browser, {width, height, deviceScaleFactor = 1}, errors, label = '') {
  const tab = await browser.newPage();
  await tab.setViewport({width, height, deviceScaleFactor});
  tab.on('pageerror', (error) => errors.push(label + String(error)));
  tab.on('console', (message) => {
    if (message.type() === 'error') errors.push(label + message.text());
  });
  return tab;
}

module.exports = {root, sleep, need, waitFor, withBrowser, openTab};
