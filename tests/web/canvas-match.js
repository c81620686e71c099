// The page's canvas against a headless shot of the same card: what the
// page scripts (page-scale.js, card-page.js) share. The two backgrounds
// differ (the page's and the headless screen's evening skies); each changes
// only from row to row, and no window of the card covers a row's first
// pixel.
'use strict';

// In the page: the canvas's size and CSS size, and the rectangle of what the
// card's windows show on it (the pixels that differ from their row's first),
// in canvas pixels, or null for none.
function look() {
  const canvas = document.getElementById('belvo-screen');
  if (!canvas) return null;
  const box = canvas.getBoundingClientRect();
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
  const shown = right < 0 ? null : {left, top, right: right + 1, bottom: bottom + 1};
  return {width, height, css_width: box.width, css_height: box.height, shown};
}

// In the page: the canvas's pixels in `rect` (RGBA) and its rows' first
// pixels (the background there), each in base64.
function canvasPixels(rect) {
  const context = document.getElementById('belvo-screen').getContext('2d');
  const base64 = (data) => {
    let text = '';
    for (let at = 0; at < data.length; at += 0x8000) text += String.fromCharCode.apply(null, data.subarray(at, at + 0x8000));
    return btoa(text);
  };
  const {left, top, right, bottom} = rect;
  return {
    pixels: base64(context.getImageData(left, top, right - left, bottom - top).data),
    ground: base64(context.getImageData(0, top, 1, bottom - top).data),
  };
}

// Reads `rect` of the page's canvas: {rect, pixels, ground} as Buffers.
async function readCanvas(page, rect) {
  const {pixels, ground} = await page.evaluate(canvasPixels, rect);
  return {rect, pixels: Buffer.from(pixels, 'base64'), ground: Buffer.from(ground, 'base64')};
}

// How far the canvas's pixels (readCanvas) are from the headless shot's
// (png-compare.js's decode, RGB) in the same rectangle. Each pixel is the
// card's premultiplied colour plus the background times the share of it
// that shows through (1 - alpha); that share is fitted from the two pixels
// and their two backgrounds, and what remains is the difference. The
// pixels in `skip` (a rectangle, if given) are left out.
// {largest, over: pixels more than `tolerance` off, card: the shot's pixels
// that show a window}.
function distance(canvas, shot, tolerance, skip) {
  const {left, top, right, bottom} = canvas.rect;
  const width = right - left;
  let largest = 0, over = 0, card = 0;
  for (let y = top; y < bottom; ++y) {
    const page_ground = (y - top) * 4, shot_ground = y * shot.width * 3;
    for (let x = left; x < right; ++x) {
      if (skip && x >= skip.left && x < skip.right && y >= skip.top && y < skip.bottom) continue;
      const p = ((y - top) * width + (x - left)) * 4, s = (y * shot.width + x) * 3;
      let along = 0, square = 0;
      for (let c = 0; c < 3; ++c) {
        const ground = canvas.ground[page_ground + c] - shot.pixels[shot_ground + c];
        along += (canvas.pixels[p + c] - shot.pixels[s + c]) * ground;
        square += ground * ground;
      }
      const through = square > 0 ? Math.min(Math.max(along / square, 0), 1) : 0;
      let pixel = 0, shows = false;
      for (let c = 0; c < 3; ++c) {
        const ground = canvas.ground[page_ground + c] - shot.pixels[shot_ground + c];
        pixel = Math.max(pixel, Math.abs(canvas.pixels[p + c] - shot.pixels[s + c] - ground * through));
        shows = shows || shot.pixels[s + c] !== shot.pixels[shot_ground + c];
      }
      largest = Math.max(largest, pixel);
      if (pixel > tolerance) ++over;
      if (shows) ++card;
    }
  }
  return {largest, over, card};
}

// The rectangle where two headless shots of one size differ, or null.
function differingRect(a, b) {
  let left = a.width, top = a.height, right = -1, bottom = -1;
  for (let y = 0; y < a.height; ++y) {
    for (let x = 0; x < a.width; ++x) {
      const at = (y * a.width + x) * 3;
      if (a.pixels[at] === b.pixels[at] && a.pixels[at + 1] === b.pixels[at + 1] && a.pixels[at + 2] === b.pixels[at + 2])
        continue;
      left = Math.min(left, x), right = Math.max(right, x);
      top = Math.min(top, y), bottom = Math.max(bottom, y);
    }
  }
  return right < 0 ? null : {left, top, right: right + 1, bottom: bottom + 1};
}

module.exports = {look, readCanvas, distance, differingRect};
