/*
 * Renders chosen spans of a tune into the bytes of a takes file, and computes the number that
 * identifies a SoundFont. Spans arrive as text, are checked against the tune's length and are
 * converted to play ticks before rendering. The first failure abandons the whole result.
 */
#include "taketool/take_render.h"

#include <atomic>
#include <charconv>
#include <fstream>
#include <set>
#include <utility>

#include "audio/midi/prerendered_tune_sound.h"
#include "audio/midi/tune_take.h"
#include "formats/takes_file.h"

namespace taketool {
namespace {

std::optional<uint32_t> Number(std::string_view text) {
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end test refuses 12x. Values
  // beyond 32 bits come back as an error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Span> ParseSpan(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<uint32_t> from = Number(text.substr(0, colon)), to = Number(text.substr(colon + 1));
  // Equal ends are allowed. In 1:2:3 the second part is 2:3, which Number refuses.
  if (!from || !to || *from > *to) return std::nullopt;
  return Span{*from, *to};
}

std::optional<std::vector<uint8_t>> RenderTakes(std::shared_ptr<const belvo::midi::MidiSong> song,
                                                const std::string& soundfont, const std::vector<Span>& spans,
                                                std::string& problem) {
  belvo::formats::TakesFile file;
  file.song = belvo::midi::TakesKey(*song);
  std::set<std::pair<uint64_t, uint64_t>> rendered;
  for (const Span& span : spans) {
    const std::string name = std::to_string(span.from) + ":" + std::to_string(span.to);
    if (span.from > span.to || span.to > song->length()) {
      problem = "span " + name + " is outside the tune, whose length is " + std::to_string(song->length());
      return std::nullopt;
    }
    const uint64_t from = song->PlayTickAt(span.from), to = song->PlayTickAt(span.to);
    // Compared after conversion to ticks, so spans that land on the same ticks are rendered once
    // and the file may hold fewer takes than spans.
    if (!rendered.emplace(from, to).second) continue;
    // Nothing here sets this flag; it is only there to be passed to RenderTake.
    std::atomic<bool> stop{false};
    std::shared_ptr<const belvo::midi::TuneTake> take = belvo::midi::RenderTake(soundfont, song, from, to, stop);
    if (!take) {
      problem = "the SoundFont " + soundfont + " does not load";
      return std::nullopt;
    }
    belvo::formats::TakeRecord record;
    record.from_tick = take->from_tick;
    record.to_tick = take->to_tick;
    record.play_frames = static_cast<uint32_t>(take->play_frames);
    record.samples = take->samples;
    file.takes.push_back(std::move(record));
  }
  return belvo::formats::WriteTakesFile(file);
}

std::optional<uint64_t> SoundFontIdentity(const std::string& soundfont) {
  std::ifstream in(soundfont, std::ios::binary);
  if (!in) return std::nullopt;
  // A 64-bit FNV-1a hash over the file's bytes; an empty file gives this starting value.
  uint64_t hash = 0xcbf29ce484222325ULL;
  std::vector<char> block(1 << 16);
  // The last, short block makes read fail with gcount above 0, so the second test is what gets it
  // hashed.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      // The cast stops a negative char from being sign-extended into the upper bits of the hash.
      hash ^= static_cast<uint8_t>(block[static_cast<size_t>(i)]);
      hash *= 0x100000001b3ULL;
    }
  }
  // Reaching the end of the file also fails the read, so only bad() tells a real read error apart.
  if (in.bad()) return std::nullopt;
  return hash;
}

}  // namespace taketool
