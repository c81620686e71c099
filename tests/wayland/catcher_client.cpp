// The tests' own Wayland window: a plain xdg_toplevel in one colour that
// fills what the compositor gives it (the whole output, tiled) and writes
// each button press reaching it to a file, as "press X Y" on its surface,
// and what its keyboard gets: "focus in", "focus out", "key CODE" (pressed).
//   wayland_catcher FILE
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

// Packed as alpha, red, green, blue to match WL_SHM_FORMAT_ARGB8888 in Fill: alpha 0xFF makes the
// window opaque, over 0x20 red, 0xA0 green and 0x40 blue.
constexpr uint32_t kColour = 0xFF20A040;  // the tests' kCatcherColour

// One instance lives in main and is the user data of every listener here, so the callbacks share
// their state through it. It must outlive the dispatch loop.
struct Catcher {
  FILE* log = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  // The size last sent to the toplevel's configure. Zero, before that event or in it, means the
  // client picks the size itself.
  int width = 0;
  int height = 0;
  // Surface position from the latest enter or motion. A button event carries no coordinates, so
  // the press line is written from these.
  double x = 0;
  double y = 0;
  bool configured = false;
  bool closed = false;
};

// Makes a one-colour buffer in anonymous shared memory, four bytes a pixel: 1280 x 1024 takes
// 5,242,880 bytes. Returns null if the memory cannot be made, sized or mapped; otherwise the
// caller owns the buffer.
wl_buffer* Fill(wl_shm* shm, int width, int height) {
  size_t bytes = static_cast<size_t>(width) * height * 4;
  int fd = memfd_create("catcher", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) < 0) return nullptr;
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* pixels = static_cast<uint32_t*>(memory);
  for (size_t i = 0; i < bytes / 4; ++i) pixels[i] = kColour;
  // The mapping is needed only for the painting. MAP_SHARED put the pixels into the memfd itself,
  // where the compositor reads them.
  munmap(memory, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
  // The buffer keeps the pool's memory alive, so the pool object can go at once. The descriptor
  // can be closed too, as libwayland duplicates it when the request is queued.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

const wl_pointer_listener kPointer = {
    .enter =
        [](void* data, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
          // Enter carries a position of its own. Without storing it, a press that follows with no
          // motion between would be logged at the old place.
          auto* c = static_cast<Catcher*>(data);
          c->x = wl_fixed_to_double(x);
          c->y = wl_fixed_to_double(y);
        },
    .leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {},
    .motion =
        [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
          auto* c = static_cast<Catcher*>(data);
          c->x = wl_fixed_to_double(x);
          c->y = wl_fixed_to_double(y);
        },
    .button =
        [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
          auto* c = static_cast<Catcher*>(data);
          // Releases are dropped, so one click gives one line.
          if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
          // The casts cut the fraction off, so 640.7 is logged as 640. The line ends with "left"
          // or "other" after the coordinates.
          std::fprintf(c->log, "press %d %d %s\n", static_cast<int>(c->x), static_cast<int>(c->y),
                       button == BTN_LEFT ? "left" : "other");
          // The log is read by another process while this one runs, so no line may wait in the
          // stdio buffer.
          std::fflush(c->log);
        },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// Writes one line and flushes it. A code of 0 stands for "no number", so a key whose code is 0
// would be logged as plain "key".
void Note(Catcher* c, const char* what, uint32_t code = 0) {
  if (code != 0)
    std::fprintf(c->log, "%s %u\n", what, code);
  else
    std::fprintf(c->log, "%s\n", what);
  std::fflush(c->log);
}

// The keymap's descriptor belongs to the receiver and is closed unread, since keys are logged as
// raw codes and need no keymap. The array that comes with enter, the keys already held down, is
// ignored, so those give no "key" line.
const wl_keyboard_listener kKeyboard = {
    .keymap = [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); },
    .enter = [](void* data, wl_keyboard*, uint32_t, wl_surface*,
                wl_array*) { Note(static_cast<Catcher*>(data), "focus in"); },
    .leave = [](void* data, wl_keyboard*, uint32_t, wl_surface*) { Note(static_cast<Catcher*>(data), "focus out"); },
    .key =
        [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
          if (state == WL_KEYBOARD_KEY_STATE_PRESSED) Note(static_cast<Catcher*>(data), "key", key);
        },
    .modifiers = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
};

// Capabilities can be announced again while the program runs. The null checks keep a repeat from
// making a second pointer or keyboard, which would log each event twice.
const wl_seat_listener kSeat = {
    .capabilities =
        [](void* data, wl_seat* seat, uint32_t capabilities) {
          auto* c = static_cast<Catcher*>(data);
          if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && c->pointer == nullptr) {
            c->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(c->pointer, &kPointer, c);
          }
          if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && c->keyboard == nullptr) {
            c->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(c->keyboard, &kKeyboard, c);
          }
        },
    .name = [](void*, wl_seat*, const char*) {},
};

// A client that leaves pings unanswered may be treated as hung by the compositor.
const xdg_wm_base_listener kWmBase = {
    .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

// Paints the window anew at each configure. The toplevel's configure comes before this one in the
// same sequence, so width and height already hold the new size. The acknowledgement has to go out
// before the commit that answers it.
const xdg_surface_listener kXdgSurface = {
    .configure =
        [](void* data, xdg_surface* surface, uint32_t serial) {
          auto* c = static_cast<Catcher*>(data);
          xdg_surface_ack_configure(surface, serial);
          // Each side falls back by itself: a proposal of 1280 x 0 gives 1280 x 1024.
          int width = c->width > 0 ? c->width : 1280;
          int height = c->height > 0 ? c->height : 1024;
          if (c->buffer != nullptr) wl_buffer_destroy(c->buffer);
          c->buffer = Fill(c->shm, width, height);
          wl_surface_attach(c->surface, c->buffer, 0, 0);
          wl_surface_damage(c->surface, 0, 0, width, height);
          wl_surface_commit(c->surface);
          // "ready" is written for the first configure only; later sizes repaint without a line.
          if (!c->configured) {
            std::fprintf(c->log, "ready %d %d\n", width, height);
            std::fflush(c->log);
          }
          c->configured = true;
        },
};

// Only records the size or the wish to close. The painting waits for the xdg_surface configure
// that ends the sequence, and main's loop acts on closed.
const xdg_toplevel_listener kToplevel = {
    .configure =
        [](void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
          auto* c = static_cast<Catcher*>(data);
          c->width = width;
          c->height = height;
        },
    .close = [](void* data, xdg_toplevel*) { static_cast<Catcher*>(data)->closed = true; },
    .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

// Binds the globals as the registry names them. The version bound limits the events that can
// arrive: seat version 5 includes the pointer's frame and axis source events. With several seats
// the first one announced is kept.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* c = static_cast<Catcher*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0)
    c->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
    c->wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && c->seat == nullptr)
    c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
}

}  // namespace

// Exits with 2 for wrong arguments and 1 when the log, the connection or a needed global is
// missing.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wayland_catcher FILE\n");
    return 2;
  }
  Catcher c;
  c.log = std::fopen(argv[1], "w");
  wl_display* display = wl_display_connect(nullptr);
  if (c.log == nullptr || display == nullptr) {
    std::fprintf(stderr, "wayland_catcher: cannot start\n");
    return 1;
  }
  // libwayland keeps the pointer to a listener, not a copy, so the table must stay in place.
  static const wl_registry_listener registry_listener = {OnGlobal, [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, &c);
  // When this returns, the globals present at connection have been through OnGlobal, so a null
  // field below means the compositor did not offer that one.
  wl_display_roundtrip(display);
  if (c.compositor == nullptr || c.shm == nullptr || c.wm_base == nullptr || c.seat == nullptr) {
    std::fprintf(stderr, "wayland_catcher: the compositor lacks what a window needs\n");
    return 1;
  }
  // Listeners go on before the next dispatch, because events dispatched to an object without one
  // are lost. For the seat that would be the capabilities, and with them pointer and keyboard.
  xdg_wm_base_add_listener(c.wm_base, &kWmBase, &c);
  wl_seat_add_listener(c.seat, &kSeat, &c);
  c.surface = wl_compositor_create_surface(c.compositor);
  xdg_surface* surface = xdg_wm_base_get_xdg_surface(c.wm_base, c.surface);
  xdg_surface_add_listener(surface, &kXdgSurface, &c);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, &c);
  xdg_toplevel_set_app_id(toplevel, "belvo-catcher");
  xdg_toplevel_set_title(toplevel, "catcher");
  // The first commit carries no buffer: xdg-shell requires it to obtain the first configure, and a
  // buffer attached before that is a protocol error.
  wl_surface_commit(c.surface);
  // Each call blocks until events arrive and runs their callbacks. It returns -1 once the
  // connection breaks, so the compositor's end also leads to exit code 0.
  while (!c.closed && wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
