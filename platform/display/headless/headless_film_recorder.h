// Film frames of the virtual screen: the composited screen at a fixed rate
// of virtual time, cropped to a region, as numbered PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32.h"

namespace belvo::headless {

struct FilmSettings {
  std::string directory;
  int frames_per_second = 30;
  RECT crop{};  // screen coordinates; even width and height suit video encoders
};

class FilmRecorder {
 public:
  explicit FilmRecorder(FilmSettings settings);

  // The virtual time of the next frame to take.
  int64_t NextFrameMs() const;
  const RECT& crop() const { return settings_.crop; }
  // Writes the next frame, RGB rows of the crop; false with `error` when the
  // file cannot be written.
  bool Write(const std::vector<uint8_t>& frame_rgb, std::string& error);
  int64_t frames_written() const { return next_frame_; }

 private:
  FilmSettings settings_;
  int64_t next_frame_ = 0;
};

// The region the film shows: `covered` grown by `margin` on every side,
// clipped to the screen and trimmed to an even width and height.
RECT FilmCrop(const RECT& covered, int margin, int screen_width, int screen_height);

}  // namespace belvo::headless
