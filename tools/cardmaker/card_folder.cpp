/*
 * Checks the files of a card folder and builds the resource folder from them. CheckCardFolder
 * looks up each file by a fixed name, reads it through ReadCardFile, which refuses wrong kinds and
 * sizes, and passes the bytes to the check for that kind. Absent files are simply skipped.
 * WriteCardResources copies the defaults first and lays the card's files over them, then decodes,
 * fits and writes the photo. It does not repeat the kind and size checks, so CheckCardFolder must
 * have passed on the same folder before it runs.
 */
#include "cardmaker/card_folder.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "cardmaker/asset_checks.h"
#include "cardmaker/file_limits.h"
#include "cardmaker/photo_fit.h"
#include "cardmaker/text_fit.h"
#include "cardmaker/texts_file.h"

namespace fs = std::filesystem;

namespace cardmaker {
namespace {

// A card file and the file of the card's resource folder it becomes.
struct ArtFile {
  const char* card_name;
  const char* resource;  // as the catalogue names it
};
const ArtFile kArt[] = {
    {"image1.bmp", "IMAGE1"},       {"image2.bmp", "IMAGE2"}, {"image3.bmp", "IMAGE3"},
    {"photomask.bmp", "PHOTOMASK"}, {"main.ico", "MAIN"},
};
// Order matters: PhotoOf takes the first of these that is present.
const char* const kPhotoNames[] = {"photo.jpg", "photo.jpeg", "photo.png"};
const char kTexts[] = "texts.txt";
const char kTune[] = "tune.mid";
const char kKiss[] = "kiss.wav";

std::optional<std::vector<uint8_t>> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being read as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string Shown(const fs::path& path) { return path.lexically_normal().generic_string(); }

// Whether the folder holds an entry of that name, a broken link included.
bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// A card file's bytes, once it is seen to be a regular file of the folder of
// at most `limit` bytes (file_limits.h): a device, a pipe (which would block
// the read), a folder, a link that leads nowhere or out of the folder is
// refused with a line.
std::optional<std::vector<uint8_t>> ReadCardFile(const fs::path& file, std::uintmax_t limit, Findings& findings) {
  const std::string shown = Shown(file);
  std::error_code ec;
  // symlink_status looks at the link itself, while the status call below follows it to the target.
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    const fs::path target = fs::canonical(file, ec);
    if (ec) {
      findings.Problem(shown, "is a link that leads to no file (" + ec.message() + ")");
      return std::nullopt;
    }
    const fs::path folder = fs::canonical(file.parent_path(), ec);
    // Both paths are canonical, so a card folder that is itself reached through a link still
    // compares equal. The target must lie directly in the folder; one in a subfolder is refused.
    if (ec || target.parent_path() != folder) {
      findings.Problem(shown,
                       "is a link to " + Shown(target) + ", which is not in the card folder; copy the file in instead");
      return std::nullopt;
    }
  }
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::is_regular_file(status)) {
    findings.Problem(
        shown, ec ? "cannot be read (" + ec.message() + ")" : "is not a regular file (a folder, a device or a pipe)");
    return std::nullopt;
  }
  // A size equal to the limit passes: 65536 bytes of texts are read, 65537 are refused.
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > limit) {
    findings.Problem(shown, ec ? "cannot be read (" + ec.message() + ")"
                               : "is " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
                                     " a card takes for it");
    return std::nullopt;
  }
  // Every empty result has left a problem in findings, so callers can just return.
  auto bytes = ReadBytes(file);
  if (!bytes) findings.Problem(shown, "cannot be read");
  return bytes;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the buffer, so a full disk shows up in the result.
  out.close();
  return static_cast<bool>(out);
}

std::optional<fs::path> PhotoOf(const fs::path& card) {
  for (const char* name : kPhotoNames)
    if (Present(card / name)) return card / name;
  return std::nullopt;
}

void CheckTexts(const fs::path& file, Findings& findings) {
  const std::string shown = Shown(file);
  auto bytes = ReadCardFile(file, kMaxTextsBytes, findings);
  if (!bytes) return;
  std::string_view utf8(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);  // a byte-order mark that some editors write
  std::vector<TextBlock> blocks = ReadTextBlocks(utf8, shown, findings);
  TextMeasure measure;
  for (const TextBlock& block : blocks) {
    TextExtent extent = measure.Measure(block.cp1251);
    // Too large a text is a warning only, so the card can still be made. A text exactly as large
    // as the area passes.
    if (extent.width > kTextAreaWidth || extent.height > kTextAreaHeight) {
      findings.Warning(shown + ":" + std::to_string(block.first_line) + " (block " + std::to_string(block.number) + ")",
                       "the wrapped text is " + std::to_string(extent.width) + "x" + std::to_string(extent.height) +
                           " px, more than the bubble's 278x160 (measured in " + measure.Face() +
                           " at 96 dpi, the face our layer draws with; Windows draws with Comic Sans MS, whose "
                           "metrics differ)");
    }
  }
}

void CheckPhoto(const fs::path& file, Findings& findings) {
  const std::string shown = Shown(file);
  auto bytes = ReadCardFile(file, kMaxPhotoBytes, findings);
  if (!bytes) return;
  std::string why;
  // The picture is decoded only to see that it can be, then dropped. WriteCardResources picks the
  // decoder by the same extension test, so both agree.
  if (!DecodePhoto(*bytes, file.extension() == ".png", why)) findings.Problem(shown, why);
}

}  // namespace

Findings CheckCardFolder(const fs::path& card) {
  Findings findings;
  std::error_code ec;
  if (!fs::is_directory(card, ec)) {
    findings.Problem(Shown(card), "is not a folder");
    return findings;
  }
  std::set<std::string> known = {kTexts, kTune, kKiss};
  for (const char* name : kPhotoNames) known.insert(name);
  for (const ArtFile& art : kArt) known.insert(art.card_name);
  for (const fs::directory_entry& entry : fs::directory_iterator(card, ec)) {
    const std::string name = entry.path().filename().string();
    // Names must match exactly, case included: Photo.jpg draws the warning, while a dot file such
    // as .gitignore passes silently.
    if (known.count(name) == 0 && !name.starts_with(".")) {
      findings.Warning(Shown(entry.path()), "is not a file a card takes; it is left out");
    }
  }

  int photos = 0;
  for (const char* name : kPhotoNames) photos += Present(card / name) ? 1 : 0;
  if (photos > 1) findings.Problem(Shown(card), "holds more than one photo (photo.jpg, photo.jpeg, photo.png)");

  if (Present(card / kTexts)) CheckTexts(card / kTexts, findings);
  // With several photos only the first in kPhotoNames order is checked; the problem above already
  // stops the card.
  if (auto photo = PhotoOf(card)) CheckPhoto(*photo, findings);
  // The table gives both sounds one path: presence, size limit, read, then the check.
  struct Sound {
    const char* name;
    std::uintmax_t limit;
    void (*check)(std::span<const uint8_t>, const std::string&, Findings&);
  };
  for (const Sound& sound : {Sound{kTune, kMaxTuneBytes, &CheckTune}, Sound{kKiss, kMaxKissBytes, &CheckKiss}}) {
    if (!Present(card / sound.name)) continue;
    auto bytes = ReadCardFile(card / sound.name, sound.limit, findings);
    if (!bytes) continue;
    sound.check(*bytes, Shown(card / sound.name), findings);
  }
  for (const ArtFile& art : kArt) {
    if (!Present(card / art.card_name)) continue;
    // The limit is the exact size expected, so a longer file stops here and a shorter one is left
    // to CheckArt.
    auto bytes = ReadCardFile(card / art.card_name, MaxArtBytes(art.resource), findings);
    if (!bytes) continue;
    CheckArt(art.resource, *bytes, Shown(card / art.card_name), findings);
  }
  return findings;
}

// After a failure the files made so far stay in out, so it must be removed before another try.
bool WriteCardResources(const fs::path& card, const fs::path& defaults, const fs::path& out, std::string& error) {
  std::error_code ec;
  // create_directories gives false without an error when the folder exists, so an existing folder
  // is refused and no old files mix in.
  if (!fs::create_directories(out, ec)) {
    error = Shown(out) + ": cannot be made" + (ec ? ": " + ec.message() : " (it exists)");
    return false;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(defaults, ec)) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), out / entry.path().filename(), ec);
    if (ec) {
      error = Shown(entry.path()) + ": cannot be copied: " + ec.message();
      return false;
    }
  }
  // A defaults folder that cannot be opened yields an empty loop, so its error surfaces here; a
  // failed copy has already returned.
  if (ec) {
    error = Shown(defaults) + ": cannot be read: " + ec.message();
    return false;
  }
  // The card's own files under the names the resource script gives them.
  std::vector<std::pair<std::string, std::string>> copies = {
      {kTexts, "texts.txt"}, {kTune, "melody.mid"}, {kKiss, "kiss.wav"}};
  for (const ArtFile& art : kArt) copies.push_back({art.card_name, art.card_name});
  for (const auto& [from, to] : copies) {
    if (!Present(card / from)) continue;
    // Overwriting is needed because the default card's file of that name may already be there.
    fs::copy_file(card / from, out / to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = Shown(card / from) + ": cannot be copied: " + ec.message();
      return false;
    }
  }
  // A PNG also ends up as photo.jpg, in place of the default's. The photo is encoded anew rather
  // than copied, because its size must become the mask's.
  if (auto photo = PhotoOf(card)) {
    auto bytes = ReadBytes(*photo);
    std::string why;
    auto picture = bytes ? DecodePhoto(*bytes, photo->extension() == ".png", why) : std::nullopt;
    if (!picture) {
      error = Shown(*photo) + ": " + (bytes ? why : "cannot be read");
      return false;
    }
    if (!WriteBytes(out / "photo.jpg", EncodePhoto(FitToMask(*picture)))) {
      error = Shown(out / "photo.jpg") + ": cannot be written";
      return false;
    }
  }
  return true;
}

}  // namespace cardmaker
