/*
 * Reads compiled resource files into items and writes items back as such a file. Both directions
 * walk records made of two lengths, a type and a name, fixed fields and data, with padding to
 * multiples of 4. ReadId and WriteId hold the shared encoding of types and names. Data version,
 * version and characteristics are not kept on reading and are written as 0.
 */
#include "formats/res_file.h"

#include "formats/byte_writer.h"

namespace belvo::formats {
namespace {

constexpr uint32_t kFixedHeaderTail = 16;  // data version, flags, language, version, characteristics
constexpr size_t kLongestName = 256;

std::optional<std::vector<ResItem>> Refuse(std::string* problem, std::string why) {
  if (problem != nullptr) *problem = std::move(why);
  return std::nullopt;
}

// A first unit of 0xFFFF announces a number; any other is already the first character of a name
// that ends at a zero unit. An empty name is refused, since ResId takes an empty name to mean a
// number.
bool ReadId(ByteReader& in, ResId& id) {
  if (!in.Has(2)) return false;
  uint16_t first = in.U16Le();
  if (first == 0xFFFF) {
    if (!in.Has(2)) return false;
    id.number = in.U16Le();
    return true;
  }
  for (uint16_t unit = first; unit != 0; unit = in.U16Le()) {
    // Room for the next unit is checked here because the loop's step reads it unasked.
    if (id.name.size() == kLongestName || !in.Has(2)) return false;
    id.name.push_back(static_cast<char16_t>(unit));
  }
  return !id.name.empty();
}

void WriteId(ByteWriter& out, const ResId& id) {
  if (id.IsNumber()) {
    out.U16Le(0xFFFF);
    out.U16Le(id.number);
    return;
  }
  for (char16_t unit : id.name) out.U16Le(static_cast<uint16_t>(unit));
  out.U16Le(0);
}

}  // namespace

std::string ToText(const ResId& id) {
  if (id.IsNumber()) return "#" + std::to_string(id.number);
  std::string text;
  for (char16_t unit : id.name) text.push_back(unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
  return text;
}

ResId ResNumber(uint16_t number) { return ResId{number, {}}; }

ResId ResName(std::string_view ascii) { return ResId{0, std::u16string(ascii.begin(), ascii.end())}; }

std::optional<std::vector<ResItem>> ReadResFile(ByteSpan bytes, std::string* problem) {
  std::vector<ResItem> items;
  ByteReader in(bytes);
  while (!in.AtEnd()) {
    const size_t start = in.Offset();
    const std::string where = "the record at byte " + std::to_string(start);
    if (!in.Has(8)) return Refuse(problem, where + " is cut short");
    uint32_t data_size = in.U32Le();
    uint32_t header_size = in.U32Le();
    // The header length counts the two lengths already read, hence the 8 added to what remains.
    // The least is 32: 8 for the lengths, 4 for each numeric id and 16 for the tail.
    if (header_size < 8 + 4 + 4 + kFixedHeaderTail || header_size > in.Remaining() + 8)
      return Refuse(problem, where + " has a header of " + std::to_string(header_size) + " bytes");
    // A reader confined to the header keeps a name without its ending zero from running on into
    // the data.
    ByteReader header(bytes.subspan(start, header_size), 8);
    ResItem item;
    if (!ReadId(header, item.type) || !ReadId(header, item.name))
      return Refuse(problem, where + " has a type or name that runs past its header");
    // The fixed fields start at a multiple of 4: ids ending at offset 26 put them at 28.
    header.Seek((header.Offset() + 3) / 4 * 4);
    if (!header.Has(kFixedHeaderTail)) return Refuse(problem, where + " has a header too short for its fields");
    header.Skip(4);  // data version
    item.memory_flags = header.U16Le();
    item.language = header.U16Le();
    // Going by the stated length passes over header bytes beyond the known fields.
    in.Seek(start + header_size);
    if (!in.Has(data_size))
      return Refuse(problem, where + " holds " + std::to_string(data_size) + " bytes, " +
                                 std::to_string(in.Remaining()) + " remain");
    item.data = in.Take(data_size);
    // Data ending at 37 skips 3 bytes; the outer remainder makes an aligned end skip 0 instead of
    // 4.
    in.Skip((4 - in.Offset() % 4) % 4);
    // The empty record that opens a 32-bit file is not an item.
    if (item.type.IsNumber() && item.type.number == 0 && item.name.IsNumber() && data_size == 0) continue;
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<uint8_t> WriteResFile(const std::vector<ResItem>& items) {
  ByteWriter out;
  auto record = [&out](const ResItem& item) {
    // The header is built apart because its length is written ahead of it.
    ByteWriter header;
    WriteId(header, item.type);
    WriteId(header, item.name);
    header.Align(4);
    header.U32Le(0);  // data version
    header.U16Le(item.memory_flags);
    header.U16Le(item.language);
    header.U32Le(0);  // version
    header.U32Le(0);  // characteristics
    out.U32Le(static_cast<uint32_t>(item.data.size()));
    out.U32Le(static_cast<uint32_t>(8 + header.Size()));
    out.Append(header.Bytes());
    out.Append(item.data);
    out.Align(4);
  };
  // A default item has type 0, name 0 and no data, which gives the 32-byte opening record that
  // ReadResFile leaves out.
  record(ResItem{});
  for (const ResItem& item : items) record(item);
  return out.Take();
}

}  // namespace belvo::formats
