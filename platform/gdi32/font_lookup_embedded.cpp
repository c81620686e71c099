// Finding the face for a request among the font files built into the
// program (embedded_faces.h), for the build without fontconfig (the web).
// The rules are font_lookup.cpp's: the requested family only when a built-in
// face has that name and, for Cyrillic, the Russian alphabet; else the
// stand-ins Comfortaa and then Klee One; else any built-in face, one with the
// Russian alphabet first when it is asked for. Within the faces that qualify,
// the weight nearest the requested one on fontconfig's scale of weights.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gdi32/embedded_faces.h"
#include "gdi32/font_lookup.h"

namespace belvo::gdi {
namespace {

constexpr const char* kStandIns[] = {"Comfortaa", "Klee One"};

// What a built-in face offers a request, read once from its file.
struct FaceFacts {
  const EmbeddedFace* file = nullptr;
  std::vector<std::string> families;  // every family name of its name table, the first one first
  int weight = 80;                    // on fontconfig's scale
  bool russian = false;
};

// fontconfig's FcWeightFromOpenType: OpenType weights 100..1000 onto its
// scale, straight between the named weights.
int FontconfigWeight(int open_type) {
  static constexpr int kMap[][2] = {{0, 0},     {100, 0},   {200, 40},  {300, 50},  {350, 55},  {380, 75},  {400, 80},
                                    {500, 100}, {600, 180}, {700, 200}, {800, 205}, {900, 210}, {1000, 215}};
  if (open_type <= 0) return 0;
  if (open_type >= 1000) return 215;
  int i = 1;
  while (kMap[i][0] < open_type) ++i;
  const int* low = kMap[i - 1];
  const int* high = kMap[i];
  return low[1] + (high[1] - low[1]) * (open_type - low[0]) / (high[0] - low[0]);
}

// A name-table string as ASCII: UTF-16BE on the Windows platform, bytes on
// the Macintosh one; family names of the faces we build in are ASCII.
std::string AsciiName(const FT_SfntName& name) {
  std::string text;
  const bool utf16 = name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE;
  const FT_UInt step = utf16 ? 2 : 1;
  for (FT_UInt i = utf16 ? 1 : 0; i < name.string_len; i += step) {
    if (utf16 && name.string[i - 1] != 0) return "";
    text += static_cast<char>(name.string[i]);
  }
  return text;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void AddFamily(FaceFacts& facts, const std::string& family) {
  if (family.empty()) return;
  for (const std::string& known : facts.families) {
    if (SameName(known, family)) return;
  }
  facts.families.push_back(family);
}

bool HasRussianAlphabet(FT_Face face) {
  if (FT_Get_Char_Index(face, 0x0401) == 0 || FT_Get_Char_Index(face, 0x0451) == 0) return false;  // Ё ё
  for (FT_ULong c = 0x0410; c <= 0x044F; ++c) {                                                    // А..я
    if (FT_Get_Char_Index(face, c) == 0) return false;
  }
  return true;
}

std::vector<FaceFacts> ReadFaces() {
  std::vector<FaceFacts> faces;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return faces;
  for (const EmbeddedFace& file : EmbeddedFaces()) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, file.bytes, static_cast<FT_Long>(file.size), 0, &face) != 0) continue;
    FaceFacts facts;
    facts.file = &file;
    if (face->family_name != nullptr) AddFamily(facts, face->family_name);
    for (FT_UInt i = 0, count = FT_Get_Sfnt_Name_Count(face); i < count; ++i) {
      FT_SfntName name;
      if (FT_Get_Sfnt_Name(face, i, &name) == 0 &&
          (name.name_id == TT_NAME_ID_FONT_FAMILY || name.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY)) {
        AddFamily(facts, AsciiName(name));
      }
    }
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    facts.weight = FontconfigWeight(os2 != nullptr && os2->usWeightClass > 0 ? os2->usWeightClass : 400);
    facts.russian = HasRussianAlphabet(face);
    FT_Done_Face(face);
    if (!facts.families.empty()) faces.push_back(std::move(facts));
  }
  FT_Done_FreeType(library);
  return faces;
}

const std::vector<FaceFacts>& Faces() {
  static const std::vector<FaceFacts> faces = ReadFaces();
  return faces;
}

bool HasFamily(const FaceFacts& face, const std::string& family) {
  for (const std::string& name : face.families) {
    if (SameName(name, family)) return true;
  }
  return false;
}

// Of the faces `qualifies` lets through, the one of the weight nearest `weight`.
template <typename Qualifies>
const FaceFacts* Nearest(int weight, Qualifies qualifies) {
  const FaceFacts* best = nullptr;
  for (const FaceFacts& face : Faces()) {
    if (qualifies(face) && (best == nullptr || std::abs(face.weight - weight) < std::abs(best->weight - weight))) {
      best = &face;
    }
  }
  return best;
}

FontFile FileOf(const FaceFacts* face) {
  FontFile file;
  if (face == nullptr) return file;
  file.path = face->file->file_name;
  file.family = face->families.front();
  file.bytes = face->file->bytes;
  file.size = face->file->size;
  return file;
}

enum Loss { kNoCyrillic, kNoFont };
void TellOnce(Loss loss) {
  static bool told[2] = {};
  if (told[loss]) return;
  told[loss] = true;
  std::fputs(loss == kNoCyrillic ? "belvo: no built-in font has the Russian alphabet: Cyrillic text stays blank\n"
                                 : "belvo: no font is built in: text stays blank\n",
             stderr);
}

}  // namespace

FontFile LookUpFontFile(const FaceWish& wish) {
  const int weight = FontconfigWeight(wish.weight > 0 ? wish.weight : 400);
  auto of_family = [&](const std::string& family) {
    return Nearest(weight,
                   [&](const FaceFacts& face) { return HasFamily(face, family) && (!wish.cyrillic || face.russian); });
  };
  if (!wish.family.empty()) {
    if (const FaceFacts* face = of_family(wish.family)) return FileOf(face);
  }
  for (const char* stand_in : kStandIns) {
    if (const FaceFacts* face = of_family(stand_in)) return FileOf(face);
  }
  const FaceFacts* any = Nearest(weight, [&](const FaceFacts& face) { return !wish.cyrillic || face.russian; });
  if (any == nullptr) {
    any = Nearest(weight, [](const FaceFacts&) { return true; });
    TellOnce(any == nullptr ? kNoFont : kNoCyrillic);
  }
  return FileOf(any);
}

}  // namespace belvo::gdi
