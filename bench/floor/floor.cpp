// The least a card can cost on X11: one 32-bit ARGB window of the heart's
// size, mapped with one picture (an opaque disc on transparent pixels), and
// then nothing but sleep. With --sound it also keeps one PulseAudio stream
// fed with a quiet tone, queued as deep as SDL's 2048-frame buffer. The
// side-by-side bench starts it beside the card to show what a start, an
// hour at rest and a sound stream cost at the least. No shapes, no input,
// no fonts.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 223;  // the heart's window
constexpr int kHeight = 200;
constexpr int kRate = 44100;
constexpr int kQueuedFrames = 2048;

std::vector<uint32_t> Disc() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
  double radius = kHeight / 2.0 - 2;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (std::hypot(x - kWidth / 2.0, y - kHeight / 2.0) < radius) pixels[y * kWidth + x] = 0xffd02040u;
  return pixels;
}

bool MapPicture(Display* display) {
  XVisualInfo wanted{};
  wanted.screen = DefaultScreen(display);
  wanted.depth = 32;
  wanted.c_class = TrueColor;
  int count = 0;
  XVisualInfo* found = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
  if (found == nullptr || count == 0) return false;
  Visual* visual = found[0].visual;
  XFree(found);
  Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(display, root, visual, AllocNone);
  attributes.border_pixel = 0;
  attributes.background_pixel = 0;
  Window window = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, 32, InputOutput, visual,
                                CWColormap | CWBorderPixel | CWBackPixel, &attributes);
  std::vector<uint32_t> pixels = Disc();
  XImage* image =
      XCreateImage(display, visual, 32, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), kWidth, kHeight, 32, 0);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XMapWindow(display, window);
  XPutImage(display, window, gc, image, 0, 0, 0, 0, kWidth, kHeight);
  image->data = nullptr;  // the pixels are the vector's
  XDestroyImage(image);
  XFlush(display);
  return true;
}

// Never returns while the server takes the sound.
void FeedTone() {
  pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 2};
  pa_buffer_attr queue{};
  queue.maxlength = static_cast<uint32_t>(-1);
  queue.tlength = kQueuedFrames * 4;
  queue.prebuf = static_cast<uint32_t>(-1);
  queue.minreq = static_cast<uint32_t>(-1);
  queue.fragsize = static_cast<uint32_t>(-1);
  // As SDL asks: the server runs the sink at the stream's latency, not at its
  // own longest.
  setenv("PULSE_LATENCY_MSEC", "46", 0);
  int error = 0;
  pa_simple* stream =
      pa_simple_new(nullptr, "belvo-floor", PA_STREAM_PLAYBACK, nullptr, "tone", &format, nullptr, &queue, &error);
  if (stream == nullptr) {
    std::fprintf(stderr, "floor: no PulseAudio stream: %s\n", pa_strerror(error));
    return;
  }
  std::vector<int16_t> block(2 * 1024);
  long frame = 0;
  for (;;) {
    for (size_t i = 0; i < block.size(); i += 2, ++frame)
      block[i] = block[i + 1] = static_cast<int16_t>(2000 * std::sin(2 * M_PI * 440 * frame / kRate));
    if (pa_simple_write(stream, block.data(), block.size() * sizeof(int16_t), &error) < 0) break;
  }
  pa_simple_free(stream);
}

}  // namespace

int main(int argc, char** argv) {
  // Ends at SIGTERM even when started with it ignored, as a bench's children can be.
  std::signal(SIGTERM, SIG_DFL);
  bool sound = argc > 1 && std::strcmp(argv[1], "--sound") == 0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "floor: cannot open the display\n");
    return 1;
  }
  if (!MapPicture(display)) {
    std::fprintf(stderr, "floor: the display has no 32-bit visual\n");
    return 1;
  }
  if (sound) FeedTone();
  for (;;) pause();
}
