/*
 * Turns the argument list into a SimOptions, or into the first problem found. One pass over the
 * arguments handles bare flags first, then options that consume the following argument, checking
 * each value's own range as it is stored. Rules that join several options wait until the pass is
 * over, so the order of the arguments does not matter to them. The default work area is also
 * worked out there, because it depends on the final screen size and scale.
 */
#include "display/headless/headless_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace belvo::headless {

const char kUsage[] =
    "usage: belvo3-sim [--screen WxH] [--workarea L,T,R,B] [--dpi N | --scale F] [--script FILE] [--until MS]\n"
    "                  [--trace FILE|-] [--realtime] [--audio FILE.wav | --no-audio] [--film DIR [--fps N]]\n";

namespace {

// Whole numbers separated by `separator`, exactly `count` of them.
std::optional<std::vector<int64_t>> NumberList(const std::string& text, char separator, size_t count) {
  // For "1920x1080" and 'x', from_chars stops at the 'x', the loop steps over it and reads 1080 up
  // to the end. An empty text or a trailing separator fails, since from_chars then finds no
  // digits.
  std::vector<int64_t> values;
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    int64_t value = 0;
    auto [next, error] = std::from_chars(p, end, value);
    // The 32-bit limit lets callers cast to int or LONG without loss. A minus sign passes here, so
    // callers refuse negative values themselves.
    if (error != std::errc() || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    values.push_back(value);
    p = next;
    if (p == end) break;
    if (*p != separator) return std::nullopt;
    ++p;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

// A decimal number, whole, as std::from_chars reads one: no sign, space or
// hexadecimal in front. (libc++ 14, the web build's, has from_chars for
// integers only; no locale is ever set, so strtod reads a '.'.)
bool DecimalNumber(const std::string& text, double& value) {
  // strtod by itself would skip leading spaces and accept signs, "inf" and "nan"; the test of the
  // first character keeps these out.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return false;
  if (text.find_first_of("xXpP") != std::string::npos) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // A lone "." converts nothing, so end stays at the start and the text is refused, as is "2abc"
  // with its leftover letters.
  return end == text.c_str() + text.size();
}

}  // namespace

// Right and bottom are exclusive, so they may equal the screen's size: 0,0,1920,1080 fits a
// 1920x1080 screen.
bool InsideScreen(const RECT& area, int screen_width, int screen_height) {
  return area.left >= 0 && area.top >= 0 && area.right <= screen_width && area.bottom <= screen_height &&
         area.left < area.right && area.top < area.bottom;
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  SimOptions& o = parsed.options;
  HeadlessConfig& d = o.display;
  bool work_area_given = false;
  bool fps_given = false;
  bool dpi_given = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    auto fail = [&](const std::string& message) {
      parsed.error = message;
      return parsed;
    };
    if (name == "--realtime") {
      d.realtime = true;
      continue;
    }
    // Parsing goes on after this flag, so a bad argument later in the list still gives an error.
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--version") {
      o.version = true;
      continue;
    }
    if (name == "--no-audio") {
      o.no_audio = true;
      continue;
    }
    // An option with a value needs its name here as well as a branch below; without it the name is
    // reported as unknown.
    bool takes_value = name == "--screen" || name == "--workarea" || name == "--dpi" || name == "--scale" ||
                       name == "--script" || name == "--until" || name == "--trace" || name == "--audio" ||
                       name == "--film" || name == "--fps";
    if (!takes_value) return fail("unknown option '" + name + "'");
    if (i + 1 >= arguments.size()) return fail(name + " needs a value");
    // The next argument is taken as it stands, even when it looks like an option: "--script
    // --realtime" names a script file "--realtime".
    const std::string& value = arguments[++i];
    if (name == "--screen") {
      auto n = NumberList(value, 'x', 2);
      if (!n || (*n)[0] < 1 || (*n)[1] < 1 || (*n)[0] > 16384 || (*n)[1] > 16384)
        return fail("--screen takes WIDTHxHEIGHT between 1 and 16384, got '" + value + "'");
      d.screen_width = static_cast<int>((*n)[0]);
      d.screen_height = static_cast<int>((*n)[1]);
    } else if (name == "--workarea") {
      auto n = NumberList(value, ',', 4);
      if (!n || (*n)[0] >= (*n)[2] || (*n)[1] >= (*n)[3])
        return fail("--workarea takes LEFT,TOP,RIGHT,BOTTOM with right > left and bottom > top, got '" + value + "'");
      d.work_area = RECT{static_cast<LONG>((*n)[0]), static_cast<LONG>((*n)[1]), static_cast<LONG>((*n)[2]),
                         static_cast<LONG>((*n)[3])};
      work_area_given = true;
    } else if (name == "--dpi") {
      auto n = NumberList(value, ',', 1);
      if (!n || (*n)[0] < 24 || (*n)[0] > 960) return fail("--dpi takes a number from 24 to 960, got '" + value + "'");
      d.dpi = static_cast<int>((*n)[0]);
      dpi_given = true;
    } else if (name == "--scale") {
      // A desktop scaled by F: the card sees 96 dpi, the screen has F times its pixels.
      double factor = 0;
      // An exponent form such as "2e0" passes as 2, while "1e999" overflows to infinity and fails
      // the upper limit.
      if (!DecimalNumber(value, factor) || !(factor >= 1) || factor > 8)
        return fail("--scale takes a factor from 1 to 8, got '" + value + "'");
      d.scale = factor;
    } else if (name == "--until") {
      auto n = NumberList(value, ',', 1);
      if (!n || (*n)[0] < 0) return fail("--until takes milliseconds, got '" + value + "'");
      d.until_ms = (*n)[0];
    } else if (name == "--script") {
      if (value.empty()) return fail("--script takes a file name");
      o.script_path = value;
    } else if (name == "--film") {
      if (value.empty()) return fail("--film takes a directory");
      o.film_dir = value;
    } else if (name == "--fps") {
      auto n = NumberList(value, ',', 1);
      if (!n || (*n)[0] < 1 || (*n)[0] > 120) return fail("--fps takes a number from 1 to 120, got '" + value + "'");
      o.film_fps = static_cast<int>((*n)[0]);
      fps_given = true;
    } else if (name == "--audio") {
      if (value.empty()) return fail("--audio takes a file name");
      o.audio_path = value;
    } else {
      // Only --trace is left by now; a name added to takes_value without its own branch would end
      // up here.
      o.trace_path = value;
    }
  }
  // An empty directory was refused above, so an empty film_dir means that --film was not given.
  if (fps_given && o.film_dir.empty()) {
    parsed.error = "--fps goes with --film";
    return parsed;
  }
  // This looks at the final factor, so --dpi together with "--scale 1" is accepted.
  if (dpi_given && d.scale != 1) {
    parsed.error = "--dpi and --scale exclude each other: on a scaled desktop the card sees 96 dpi";
    return parsed;
  }
  if (o.no_audio && !o.audio_path.empty()) {
    parsed.error = "--audio and --no-audio exclude each other";
    return parsed;
  }
  // Without a work area of its own, the screen keeps a taskbar of 40 of the
  // card's pixels at the bottom.
  int taskbar = static_cast<int>(std::lround(40 * d.scale));
  // With a scale of 1.5 the taskbar is 60 pixels, so a 1080-pixel screen gets a work area ending
  // at 1020. A screen no taller than the taskbar keeps its full height, which stops the area from
  // becoming empty.
  if (!work_area_given)
    d.work_area = RECT{0, 0, d.screen_width, d.screen_height > taskbar ? d.screen_height - taskbar : d.screen_height};
  if (!InsideScreen(d.work_area, d.screen_width, d.screen_height)) {
    parsed.error = "--workarea must lie inside the " + std::to_string(d.screen_width) + "x" +
                   std::to_string(d.screen_height) + " screen";
    return parsed;
  }
  return parsed;
}

}  // namespace belvo::headless
