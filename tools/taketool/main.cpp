// taketool: the takes of a tune's plays as a takes file, for a build that
// plays takes instead of synthesizing: raw for the page (which packs them its
// own way), packed losslessly with FLAC (--packed, formats/packed_takes.h)
// for the native programs, which carry them inside.
//
//   taketool [--soundfont FILE] [--packed] --span FROM:TO [--span FROM:TO ...] TUNE.mid OUT
//
// Spans are in the tune's default time format, as MCI_PLAY takes them
// (sixteenths for a tick division). The SoundFont is the one the desktop
// finds (audio/midi/sound_font.h) unless one is given. Fails, saying why,
// when the tune does not read, a span lies outside it, or the SoundFont
// does not load.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/midi/midi_song.h"
#include "audio/midi/sound_font.h"
#include "formats/packed_takes.h"
#include "formats/smf.h"
#include "formats/takes_file.h"
#include "taketool/take_render.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "taketool: %s\n", why.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: taketool [--soundfont FILE] [--packed] --span FROM:TO [--span FROM:TO ...] TUNE.mid OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> soundfont;
  std::vector<taketool::Span> spans;
  std::vector<std::string> files;
  bool packed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--soundfont" || arg == "--span") && i + 1 >= argc) return Usage();
    if (arg == "--packed") {
      packed = true;
    } else if (arg == "--soundfont") {
      soundfont = argv[++i];
    } else if (arg == "--span") {
      std::optional<taketool::Span> span = taketool::ParseSpan(argv[++i]);
      if (!span) return Fail(std::string("a span is FROM:TO, FROM not after TO, not ") + argv[i]);
      spans.push_back(*span);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2 || spans.empty()) return Usage();

  std::ifstream in(files[0], std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return Fail("cannot read " + files[0]);
  belvo::formats::SmfParse parsed = belvo::formats::ParseSmf(bytes);
  if (!parsed.file) return Fail(files[0] + ": " + parsed.error);
  auto song = std::make_shared<const belvo::midi::MidiSong>(std::move(*parsed.file));

  if (!soundfont) soundfont = belvo::midi::FindSoundFont().found;
  if (!soundfont) return Fail("no SoundFont found; give one with --soundfont");
  std::string problem;
  std::optional<std::vector<uint8_t>> takes = taketool::RenderTakes(song, *soundfont, spans, problem);
  if (!takes) return Fail(problem);

  const std::optional<belvo::formats::TakesFile> written = belvo::formats::ReadTakesFile(*takes);
  std::vector<uint8_t> bytes_out = *takes;
  if (packed) {
    std::optional<uint64_t> identity = taketool::SoundFontIdentity(*soundfont);
    if (!identity) return Fail("cannot read the SoundFont " + *soundfont);
    std::optional<std::vector<uint8_t>> packed_bytes = belvo::formats::PackTakesFile(*written, *identity, &problem);
    if (!packed_bytes) return Fail(problem);
    bytes_out = std::move(*packed_bytes);
  }
  std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_out.data()), static_cast<std::streamsize>(bytes_out.size()));
  out.close();
  if (!out) return Fail("cannot write " + files[1]);
  for (const belvo::formats::TakeRecord& take : written->takes)
    std::printf("ticks %llu to %llu: %u play frames, %zu in all\n", static_cast<unsigned long long>(take.from_tick),
                static_cast<unsigned long long>(take.to_tick), take.play_frames, take.samples.size() / 2);
  if (packed) {
    std::printf("%s: %zu bytes, packed with FLAC from %zu, with the SoundFont %s\n", files[1].c_str(), bytes_out.size(),
                takes->size(), soundfont->c_str());
  } else {
    std::printf("%s: %zu bytes\n", files[1].c_str(), takes->size());
  }
  return 0;
}
