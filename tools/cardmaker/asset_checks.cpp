/*
 * Parses each file's bytes and records what the card cannot use as lines in the caller's findings.
 * The checks return nothing, so a file is accepted when no problem was added for it. A tune or
 * kiss that fails to parse gets that one line, since the later tests need the parsed values.
 */
#include "cardmaker/asset_checks.h"

#include <cstdio>

#include "assetcheck/asset_checks.h"
#include "audio/wave_file.h"
#include "formats/smf.h"

namespace cardmaker {

void CheckTune(std::span<const uint8_t> bytes, const std::string& where, Findings& findings) {
  belvo::formats::SmfParse parsed = belvo::formats::ParseSmf(bytes);
  if (!parsed.file) {
    findings.Problem(where, "is not a Standard MIDI File the card can play: " + parsed.error);
    return;
  }
  const belvo::formats::SmfFile& smf = *parsed.file;
  // Bit 15 set means SMPTE timing. Both cases must return here, as the length below divides by
  // division.
  if ((smf.division & 0x8000) != 0 || smf.division == 0) {
    findings.Problem(where, "counts time in SMPTE frames; the card takes a division in ticks per quarter note");
    return;
  }
  if (smf.tempos.empty()) findings.Problem(where, "has no tempo event; the card takes a tune with its tempo");
  for (const belvo::formats::TempoChange& tempo : smf.tempo_events) {
    if (tempo.microseconds_per_quarter >= kShortestQuarterMicroseconds &&
        tempo.microseconds_per_quarter <= kLongestQuarterMicroseconds)
      continue;
    findings.Problem(where, "has a tempo of " + std::to_string(tempo.microseconds_per_quarter) +
                                (tempo.microseconds_per_quarter == 1 ? " microsecond" : " microseconds") +
                                " a quarter note (track " + std::to_string(tempo.track) + ", tick " +
                                std::to_string(tempo.tick) + "); the card takes a quarter note of " +
                                std::to_string(kShortestQuarterMicroseconds) + " to " +
                                std::to_string(kLongestQuarterMicroseconds) + " microseconds (1/16 s to 16 s)");
    break;  // one line for the file, naming the first tempo out of bounds
  }
  // A quarter holds four sixteenths and the division rounds down: at 96 ticks a quarter, 3071
  // ticks make 127 and are refused, 3072 make 128.
  const uint64_t sixteenths = smf.end_tick * 4 / smf.division;
  const std::string length = std::to_string(sixteenths) + " sixteenths long (" + std::to_string(smf.end_tick) +
                             " ticks at " + std::to_string(smf.division) + " a quarter)";
  if (sixteenths < kTuneSixteenths) {
    findings.Problem(
        where, "is " + length + "; the card plays sixteenths 50 to 127, then 1 to 127 again, so it takes at least 128");
  } else if (smf.end_tick * 4 > kTuneSixteenths * smf.division) {
    // The test above compares ticks, so a fraction of a sixteenth counts: at 96 a quarter, 3073
    // ticks still round to 128 but warn.
    findings.Warning(where, "is " + length + "; only its first 128 sixteenths are heard");
  }
}

void CheckKiss(std::span<const uint8_t> bytes, const std::string& where, Findings& findings) {
  std::string why;
  auto wave = belvo::audio::ParseWaveFile(bytes, &why);
  if (!wave) {
    findings.Problem(where, "is not a WAVE file the card can play (PCM, 8 or 16 bits, mono or stereo): " + why);
    return;
  }
  const double seconds = static_cast<double>(wave->frames()) / wave->rate;
  // Exactly 5 seconds passes: 220500 frames at 44100 Hz.
  if (seconds > kLongestKissSeconds) {
    char text[96];
    std::snprintf(text, sizeof text, "lasts %.2f s; the kiss may last at most %.0f s", seconds, kLongestKissSeconds);
    findings.Problem(where, text);
  }
}

void CheckArt(std::string_view resource, std::span<const uint8_t> bytes, const std::string& where, Findings& findings) {
  // Each difference becomes its own problem; an empty list means the picture fits.
  for (const std::string& difference : assetcheck::CheckAssetFile(resource, bytes)) findings.Problem(where, difference);
}

}  // namespace cardmaker
