// OleLoadPictureFile: a JPEG file by name to a picture object.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oleaut32/bstr.h"
#include "oleaut32/decoded_ahead.h"
#include "kernel32/code_pages.h"
#include "oleaut32/file_bytes.h"
#include "oleaut32/hresults.h"
#include "formats/jpeg_reader.h"
#include "oleaut32/picture_object.h"
#include "win32.h"

namespace {

using namespace belvo::oleaut32;

HRESULT FromFileResult(FileResult result) {
  switch (result) {
    case FileResult::kOk:
      return S_OK;
    case FileResult::kNotFound:
      return kFileNotFound;
    case FileResult::kDenied:
      return kPermissionDenied;
    case FileResult::kNotAFile:
      return kPathAccessError;
    case FileResult::kTooLarge:
      return CTL_E_INVALIDPICTURE;
    case FileResult::kOutOfMemory:
      return kOutOfMemory;
    case FileResult::kReadError:
      break;
  }
  return kDeviceIoError;
}

// The path bytes the name stands for (see code_pages.h).
HRESULT PathFromName(BSTR name, std::string& path) {
  const std::u16string_view wide(name == nullptr ? u"" : name, BstrLength(name));
  if (wide.empty()) return kFileNotFound;
  std::optional<std::string> bytes = belvo::kernel::AnsiFromWide(wide);
  // A zero would end the path early and open some other file.
  if (!bytes || bytes->find('\0') != std::string::npos) return kBadFileName;
  path = std::move(*bytes);
  return S_OK;
}

}  // namespace

// The file is read whole and closed before returning: the caller may delete
// it right away.
extern "C" HRESULT WINAPI OleLoadPictureFile(VARIANT file_name, LPDISPATCH* picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = nullptr;
  if (V_VT(&file_name) != VT_BSTR) return kTypeMismatch;

  try {
    std::string path;
    if (HRESULT result = PathFromName(V_BSTR(&file_name), path); result != S_OK) return result;
    std::vector<uint8_t> bytes;
    if (HRESULT result = FromFileResult(ReadWholeFile(path, bytes)); result != S_OK) return result;
    if (std::optional<belvo::formats::DecodedJpeg> ahead = TakeDecodedAhead(bytes)) {
      *picture = NewPicture(std::move(*ahead));
      return S_OK;
    }
    belvo::formats::DecodedJpeg decoded;
    switch (belvo::formats::DecodeJpeg(bytes, decoded)) {
      case belvo::formats::JpegResult::kOk:
        break;
      case belvo::formats::JpegResult::kOutOfMemory:
        return kOutOfMemory;
      case belvo::formats::JpegResult::kBadData:
        return CTL_E_INVALIDPICTURE;
    }
    *picture = NewPicture(std::move(decoded));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}
