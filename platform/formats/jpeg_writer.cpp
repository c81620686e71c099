#include "formats/jpeg_writer.h"

#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>

#include <jpeglib.h>

namespace belvo::formats {

std::vector<uint8_t> WriteJpeg(int width, int height, std::span<const uint8_t> rgb, const JpegSettings& settings) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  // The default handler prints libjpeg's message and exits: only programs we
  // run ourselves (the generator, the tests) write JPEG files.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);

  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  jpeg_set_quality(&cinfo, settings.quality, TRUE);  // TRUE: keep the tables baseline
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.dct_method = JDCT_ISLOW;  // the exact integer transform, not the SIMD-dependent float one
  cinfo.optimize_coding = settings.optimize_coding ? TRUE : FALSE;
  cinfo.arith_code = FALSE;
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = settings.jfif_minor_version;
  cinfo.density_unit = settings.density_unit;
  cinfo.X_density = settings.x_density;
  cinfo.Y_density = settings.y_density;
  cinfo.write_Adobe_marker = FALSE;

  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(rgb.data() + stride * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);

  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

}  // namespace belvo::formats
