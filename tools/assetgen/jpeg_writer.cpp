#include "assetgen/jpeg_writer.h"

#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>

#include <jpeglib.h>

namespace assetgen {

namespace {

constexpr UINT16 kDotsPerInch = 96;

// The image's rows as packed RGB, top row first.
std::vector<JSAMPLE> rgb_rows(const Image& image) {
  std::vector<JSAMPLE> rgb;
  rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  for (const Pixel& p : image.pixels) {
    rgb.push_back(p.r);
    rgb.push_back(p.g);
    rgb.push_back(p.b);
  }
  return rgb;
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(const Image& image, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  // The default handler prints libjpeg's message and exits with a failure
  // status, which is all a generator run needs.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);

  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);

  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  jpeg_set_quality(&cinfo, quality, TRUE);  // TRUE: keep the tables baseline
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;  // no chroma subsampling: the rose's red edges stay crisp
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.dct_method = JDCT_ISLOW;  // the exact integer transform, not the SIMD-dependent float one
  cinfo.optimize_coding = TRUE;   // per-image Huffman tables, computed exactly
  cinfo.arith_code = FALSE;
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 2;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = kDotsPerInch;
  cinfo.Y_density = kDotsPerInch;
  cinfo.write_Adobe_marker = FALSE;

  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> rgb = rgb_rows(image);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rgb.data() + stride * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);

  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

}  // namespace assetgen
