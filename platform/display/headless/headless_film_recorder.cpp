/*
 * Turns composited frames into numbered PNG files. One counter, next_frame_, gives both the
 * virtual time at which the next frame is due and its file name, so each Write moves the schedule
 * on by one frame.
 */
#include "display/headless/headless_film_recorder.h"

#include <algorithm>
#include <cstdio>

#include "formats/png.h"

namespace belvo::headless {

FilmRecorder::FilmRecorder(FilmSettings settings) : settings_(std::move(settings)) {}

// Multiplying before dividing keeps rounding from adding up: at 30 frames a second the times run
// 0, 33, 66, 100.
int64_t FilmRecorder::NextFrameMs() const { return next_frame_ * 1000 / settings_.frames_per_second; }

bool FilmRecorder::Write(const std::vector<uint8_t>& frame, std::string& error) {
  const RECT& c = settings_.crop;
  int width = c.right - c.left;
  int height = c.bottom - c.top;
  char name[32];
  std::snprintf(name, sizeof name, "/frame%05lld.png", static_cast<long long>(next_frame_));
  ++next_frame_;
  return formats::WritePng(settings_.directory + name, width, height, formats::PngPixels::kRgb, frame, error,
                           /*fast=*/true);
}

RECT FilmCrop(const RECT& covered, int margin, int screen_width, int screen_height) {
  RECT crop{std::max(0, static_cast<int>(covered.left) - margin), std::max(0, static_cast<int>(covered.top) - margin),
            std::min(screen_width, static_cast<int>(covered.right) + margin),
            std::min(screen_height, static_cast<int>(covered.bottom) + margin)};
  // A region wholly off the screen clips to nothing, and the whole screen stands in for it.
  if (crop.right <= crop.left || crop.bottom <= crop.top) crop = RECT{0, 0, screen_width, screen_height};
  if ((crop.right - crop.left) % 2 != 0) crop.right -= 1;
  if ((crop.bottom - crop.top) % 2 != 0) crop.bottom -= 1;
  return crop;
}

}  // namespace belvo::headless
