#include "formats/jpeg_reader.h"

// jpeglib.h wants size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

namespace belvo::formats {
namespace {

// A progressive file can hold any number of scans, each a full pass over the
// picture; real ones have about ten.
constexpr int kMaxScans = 500;
// What libjpeg may take for its own buffers (a progressive 8192 x 8192
// picture needs about 400 MB of coefficients).
constexpr long kMaxDecoderMemory = 512L << 20;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf escape;
};

[[noreturn]] void EscapeOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

// Warnings (level -1) mean damaged data; the two about unusual headers do not.
void EscapeOnWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  int code = cinfo->err->msg_code;
  if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
  EscapeOnError(cinfo);
}

void DiscardMessage(j_common_ptr) {}

void LimitScans(j_common_ptr cinfo) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > kMaxScans) EscapeOnError(cinfo);
}

// The setjmp frame: only libjpeg's C frames lie between it and a longjmp,
// and everything it fills in lives with the caller.
JpegResult DecodeWithEscape(jpeg_decompress_struct& cinfo, ErrorManager& errors, jpeg_progress_mgr& progress,
                            std::span<const uint8_t> data, DecodedJpeg& out) {
  if (setjmp(errors.escape) != 0) {
    return errors.base.msg_code == JERR_OUT_OF_MEMORY ? JpegResult::kOutOfMemory : JpegResult::kBadData;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return JpegResult::kBadData;
  constexpr JDIMENSION kMaxSide = kMaxJpegSide;
  if (cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide) return JpegResult::kBadData;
  if (cinfo.saw_JFIF_marker) out.density = {cinfo.density_unit, cinfo.X_density, cinfo.Y_density};

  cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  BgrxPixels& pixels = out.pixels;
  pixels.width = static_cast<int>(cinfo.output_width);
  pixels.height = static_cast<int>(cinfo.output_height);
  pixels.bgrx.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.bgrx.data() + static_cast<size_t>(cinfo.output_scanline) * pixels.width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // Reads on to the end marker, so a file cut short after the last row fails too.
  jpeg_finish_decompress(&cinfo);
  return JpegResult::kOk;
}

}  // namespace

JpegResult DecodeJpeg(std::span<const uint8_t> data, DecodedJpeg& out) {
  out = DecodedJpeg{};
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = EscapeOnError;
  errors.base.emit_message = EscapeOnWarning;
  errors.base.output_message = DiscardMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;

  JpegResult result;
  try {
    result = DecodeWithEscape(cinfo, errors, progress, data, out);
  } catch (const std::bad_alloc&) {
    result = JpegResult::kOutOfMemory;
  }
  jpeg_destroy_decompress(&cinfo);
  if (result != JpegResult::kOk) out = DecodedJpeg{};
  return result;
}

}  // namespace belvo::formats
