#include "display/web/web_browser.h"

#include <emscripten.h>

// The page's state lives on Module.belvoPage: the canvas, its 2D context,
// the events heard, the resolver of a sleep in progress and the count of
// frames drawn. The bodies are
// JavaScript, which clang-format would take for C++.
// clang-format off

EM_JS(void, belvo_open_page, (), {
  var page = Module.belvoPage = {events : [], wake : null, frames : 0};
  var canvas = document.createElement('canvas');
  canvas.id = 'belvo-screen';
  canvas.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh;display:block';
  document.body.appendChild(canvas);
  page.canvas = canvas;
  page.context = canvas.getContext('2d');
  var heard = function(kind, x, y) {
    page.events.push([ kind, x, y ]);
    if (page.wake) page.wake();
  };
  // A click lands on the canvas pixel under it: CSS pixels times the canvas's pixels a CSS pixel.
  canvas.addEventListener('pointerup', function(event) {
    if (event.button != 0 && event.button != 2) return;
    var box = canvas.getBoundingClientRect();
    var x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
    var y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
    heard(event.button == 0 ? 1 : 2, x, y);
  });
  canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
  window.addEventListener('resize', function() { heard(3, 0, 0); });
  // devicePixelRatio changes without a resize (another screen, a zoom that
  // keeps the CSS size): a query for the present ratio stops matching.
  var watchRatio = function() {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
    query.addEventListener('change', function() {
      heard(3, 0, 0);
      watchRatio();
    }, {once : true});
  };
  watchRatio();
});

// The browser window's inner size, or the size the test mode had the page take.
EM_JS(int, belvo_page_width, (), {
  var size = Module.belvoPage.size;
  return size ? size[0] : window.innerWidth;
});
EM_JS(int, belvo_page_height, (), {
  var size = Module.belvoPage.size;
  return size ? size[1] : window.innerHeight;
});
EM_JS(double, belvo_page_ratio, (), { return window.devicePixelRatio || 1; });

EM_JS(void, belvo_size_canvas, (int width, int height, int css_width, int css_height), {
  var canvas = Module.belvoPage.canvas;
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = css_width + 'px';
  canvas.style.height = css_height + 'px';
});

EM_JS(void, belvo_put_region, (const uint8_t* rgba, int stride, int rows, int left, int top, int width, int height), {
  var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, stride * rows * 4);
  var page = Module.belvoPage;
  page.context.putImageData(new ImageData(pixels, stride, rows), 0, 0, left, top, width, height);
  // What a measurement reads: the frames drawn, and when the first was.
  if (++page.frames == 1 && performance.mark) performance.mark('belvo-first-frame');
});

EM_JS(int, belvo_take_event, (int* x, int* y), {
  var event = Module.belvoPage.events.shift();
  if (!event) return 0;
  HEAP32[x >> 2] = event[1];
  HEAP32[y >> 2] = event[2];
  return event[0];
});

EM_ASYNC_JS(void, belvo_sleep_until_event, (int timeout), {
  var page = Module.belvoPage;
  if (page.events.length > 0) return;
  await new Promise(function(resolve) {
    var timer = timeout >= 0 ? setTimeout(resolve, timeout) : null;
    page.wake = function() {
      if (timer !== null) clearTimeout(timer);
      resolve();
    };
  });
  page.wake = null;
});

EM_ASYNC_JS(void, belvo_yield_to_browser, (), {
  await new Promise(function(resolve) { setTimeout(resolve, 0); });
});

EM_JS(void, belvo_dispatch_button_up, (int x, int y, int button), {
  var init = {clientX : x, clientY : y, button : button, bubbles : true};
  Module.belvoPage.canvas.dispatchEvent(new PointerEvent('pointerup', init));
});

EM_JS(void, belvo_pretend_page_size, (int width, int height), {
  var page = Module.belvoPage;
  page.size = [ width, height ];
  page.canvas.style.width = width + 'px';
  page.canvas.style.height = height + 'px';
  window.dispatchEvent(new Event('resize'));
});

EM_JS(void, belvo_shoot_canvas, (const char* name), {
  window.belvoTest.shots[UTF8ToString(name)] = Module.belvoPage.canvas.toDataURL('image/png');
});

EM_JS(void, belvo_end_sleep, (), {
  var page = Module.belvoPage;
  if (page && page.wake) page.wake();
});

EM_ASYNC_JS(int, belvo_claim_across_tabs, (const char* name), {
  if (!navigator.locks) return 1;
  var held = Module.belvoLocks = Module.belvoLocks || {};
  var lockName = UTF8ToString(name);
  if (held[lockName]) return 1;
  var claimed = await new Promise(function(resolve) {
    navigator.locks.request(lockName, {ifAvailable : true}, function(lock) {
      resolve(lock !== null);
      // The lock is held while the callback's promise is pending: for the page's life.
      return lock !== null ? new Promise(function() {}) : null;
    }).catch(function() { resolve(true); });
  });
  if (claimed) held[lockName] = true;
  else if (Module.belvoOpenElsewhere) Module.belvoOpenElsewhere();
  return claimed ? 1 : 0;
});

// clang-format on

namespace belvo::web {

void OpenPage() { belvo_open_page(); }
int PageWidth() { return belvo_page_width(); }
int PageHeight() { return belvo_page_height(); }
double PageRatio() { return belvo_page_ratio(); }
void SizeCanvas(int width, int height, int css_width, int css_height) {
  belvo_size_canvas(width, height, css_width, css_height);
}

void PutRegion(const uint8_t* rgba, int stride_pixels, int rows, int left, int top, int width, int height) {
  belvo_put_region(rgba, stride_pixels, rows, left, top, width, height);
}

PageEvent TakeEvent() {
  PageEvent event;
  event.kind = static_cast<PageEvent::Kind>(belvo_take_event(&event.x, &event.y));
  return event;
}

void SleepUntilEvent(int timeout_ms) { belvo_sleep_until_event(timeout_ms); }
void YieldToBrowser() { belvo_yield_to_browser(); }

void DispatchButtonUp(int x, int y, bool left) { belvo_dispatch_button_up(x, y, left ? 0 : 2); }
void PretendPageSize(int width, int height) { belvo_pretend_page_size(width, height); }
void ShootCanvas(const char* name) { belvo_shoot_canvas(name); }
void EndSleep() { belvo_end_sleep(); }

bool ClaimAcrossTabs(const char* name) { return belvo_claim_across_tabs(name) != 0; }

}  // namespace belvo::web
