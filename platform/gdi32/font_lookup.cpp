#include "gdi32/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace belvo::gdi {
namespace {

// Faces that look handwritten enough for a greeting and have Cyrillic.
constexpr const char* kStandIns[] = {"Comfortaa", "Klee One"};

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Fontconfig keeps its configuration until FcFini. It links parts of it by
// offsets rather than pointers, so a leak checker at exit would take them
// for leaks; releasing it first keeps such checks meaningful.
void ReleaseFontconfigAtExit() {
  [[maybe_unused]] static const bool registered = std::atexit([] { FcFini(); }) == 0;
}

const FcChar8* Utf8(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

// The best match for `family` (any family when empty), or nullptr when
// fontconfig knows no font at all.
Pattern Match(const std::string& family, int weight, bool cyrillic) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, Utf8(family.c_str()));
  if (weight > 0) FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  if (cyrillic) {
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, Utf8("ru"));
    FcPatternAddLangSet(pattern.get(), FC_LANG, languages);
    FcLangSetDestroy(languages);
  }
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  return Pattern(FcFontMatch(nullptr, pattern.get(), &result));
}

// Fontconfig answers every request with something; a match is only that
// family when one of its names is the one asked for.
bool HasFamily(FcPattern* match, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, Utf8(family.c_str())) == 0) return true;
  }
  return false;
}

bool HasRussianAlphabet(FcPattern* match) {
  FcCharSet* characters = nullptr;
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) != FcResultMatch) return false;
  if (!FcCharSetHasChar(characters, 0x0401) || !FcCharSetHasChar(characters, 0x0451)) return false;  // Ё ё
  for (FcChar32 c = 0x0410; c <= 0x044F; ++c) {                                                      // А..я
    if (!FcCharSetHasChar(characters, c)) return false;
  }
  return true;
}

FontFile FileOf(FcPattern* match) {
  FontFile file;
  FcChar8* path = nullptr;
  if (match == nullptr || FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch) return file;
  file.path = reinterpret_cast<const char*>(path);
  FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
  FcChar8* family = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
    file.family = reinterpret_cast<const char*>(family);
  }
  return file;
}

// What the text of a card loses on a machine without the fonts it needs,
// told once a run on standard error.
enum Loss { kNoCyrillic, kNoFont };
void TellOnce(Loss loss) {
  static bool told[2] = {};
  if (told[loss]) return;
  told[loss] = true;
  std::fputs(loss == kNoCyrillic ? "belvo: no installed font has the Russian alphabet: Cyrillic text stays blank\n"
                                 : "belvo: no font is installed: text stays blank\n",
             stderr);
}

}  // namespace

FontFile LookUpFontFile(const FaceWish& wish) {
  ReleaseFontconfigAtExit();
  auto suits = [&](FcPattern* match, const std::string& family) {
    return match != nullptr && HasFamily(match, family) && (!wish.cyrillic || HasRussianAlphabet(match));
  };
  if (!wish.family.empty()) {
    Pattern match = Match(wish.family, wish.weight, wish.cyrillic);
    if (suits(match.get(), wish.family)) return FileOf(match.get());
  }
  for (const char* stand_in : kStandIns) {
    Pattern match = Match(stand_in, wish.weight, wish.cyrillic);
    if (suits(match.get(), stand_in)) return FileOf(match.get());
  }
  Pattern any = Match("", wish.weight, wish.cyrillic);
  if (wish.cyrillic && !(any && HasRussianAlphabet(any.get())))
    TellOnce(kNoCyrillic);
  else if (!any)
    TellOnce(kNoFont);
  return FileOf(any.get());
}

}  // namespace belvo::gdi
