/*
 * Turns the bytes of a JPEG or PNG photo into a picture of the mask's size and back into a JPEG.
 * DecodePhoto gives pixels of four bytes, FitToMask crops them around the centre and resamples
 * first across and then down with weights from Taps, and EncodePhoto compresses the result. A
 * failed decode returns nothing and puts the reason in problem, worded to follow the file's name.
 */
#include "cardmaker/photo_fit.h"

#include <algorithm>
#include <cmath>

#include "assetgen/jpeg_writer.h"
#include "formats/png.h"
#include "formats/jpeg_reader.h"

namespace cardmaker {
namespace {

using belvo::oleaut32::PicturePixels;

std::optional<PicturePixels> DecodePng(std::span<const uint8_t> bytes, std::string& problem) {
  std::string why;
  std::optional<belvo::formats::PngImage> png = belvo::formats::ReadPng(bytes, belvo::formats::kMaxJpegSide, &why);
  if (!png) {
    problem = "is " + why;
    return std::nullopt;
  }
  // A transparent photo is laid on white: the mask alone decides its shape.
  PicturePixels out;
  out.width = png->width;
  out.height = png->height;
  out.bgrx = std::move(png->bgra);
  for (size_t i = 0; i + 3 < out.bgrx.size(); i += 4) {
    const unsigned alpha = out.bgrx[i + 3];
    // Blends with white and rounds to nearest: 100 at alpha 128 gives (12800 + 32385 + 127) / 255
    // = 177.
    for (int c = 0; c < 3; ++c)
      out.bgrx[i + c] = static_cast<uint8_t>((out.bgrx[i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
    // Alpha is used up by now; FitToMask leaves this byte 0 as well.
    out.bgrx[i + 3] = 0;
  }
  return out;
}

// One axis of a separable resampling: for each output position the source
// positions and weights of a triangle filter, widened when shrinking so that
// every source pixel counts.
struct Tap {
  // Position in the whole picture, not in the crop; the weights apply to consecutive pixels from
  // here.
  int first = 0;
  std::vector<float> weights;
};

std::vector<Tap> Taps(int source_start, int source_length, int out_length) {
  // Shrinking 400 to 100 gives scale and support 4, so output 0 has its centre at 1.5 and draws on
  // pixels 0 to 5. When enlarging, support stays 1 and at most two neighbours blend.
  const double scale = static_cast<double>(source_length) / out_length;
  const double support = std::max(1.0, scale);
  std::vector<Tap> taps(out_length);
  for (int o = 0; o < out_length; ++o) {
    const double centre = (o + 0.5) * scale - 0.5;
    int lo = static_cast<int>(std::floor(centre - support)) + 1;
    int hi = static_cast<int>(std::ceil(centre + support)) - 1;
    // Cut to the crop, so pixels outside it do not bleed in at the edges.
    lo = std::max(lo, 0);
    hi = std::min(hi, source_length - 1);
    Tap& tap = taps[o];
    tap.first = source_start + lo;
    double total = 0;
    for (int s = lo; s <= hi; ++s) {
      double w = std::max(0.0, 1.0 - std::abs(s - centre) / support);
      tap.weights.push_back(static_cast<float>(w));
      total += w;
    }
    if (total <= 0) {
      tap.first = source_start + std::clamp(static_cast<int>(std::lround(centre)), 0, source_length - 1);
      tap.weights.assign(1, 1.0f);
      total = 1;
    }
    // The weights are made to sum to 1, or edges with fewer pixels would come out darker.
    for (float& w : tap.weights) w = static_cast<float>(w / total);
  }
  return taps;
}

}  // namespace

std::optional<PicturePixels> DecodePhoto(std::span<const uint8_t> bytes, bool png, std::string& problem) {
  if (png) return DecodePng(bytes, problem);
  belvo::formats::DecodedJpeg decoded;
  switch (belvo::formats::DecodeJpeg(bytes, decoded)) {
    case belvo::formats::JpegResult::kOk:
      return std::move(decoded.pixels);
    case belvo::formats::JpegResult::kOutOfMemory:
      problem = "is too large to decode (at most " + std::to_string(belvo::formats::kMaxJpegSide) + " a side)";
      return std::nullopt;
    default:
      problem = "is not a JPEG file that libjpeg-turbo reads in full";
      return std::nullopt;
  }
}

PicturePixels FitToMask(const PicturePixels& picture) {
  // The widest or tallest part with the mask's aspect, around the centre.
  int crop_width = picture.width;
  int crop_height = picture.height;
  // Cross-multiplied in 64 bits to compare the aspects without rounding or overflow. With a square
  // mask, 400x300 would crop to 300x300 and left would be 50.
  if (static_cast<int64_t>(picture.width) * kPhotoHeight > static_cast<int64_t>(picture.height) * kPhotoWidth) {
    // Rounded to nearest, and at least 1 so that Taps has a pixel to draw on.
    crop_width = std::max(
        1, static_cast<int>((static_cast<int64_t>(picture.height) * kPhotoWidth + kPhotoHeight / 2) / kPhotoHeight));
  } else {
    crop_height = std::max(
        1, static_cast<int>((static_cast<int64_t>(picture.width) * kPhotoHeight + kPhotoWidth / 2) / kPhotoWidth));
  }
  const int left = (picture.width - crop_width) / 2;
  const int top = (picture.height - crop_height) / 2;

  const std::vector<Tap> columns = Taps(left, crop_width, kPhotoWidth);
  const std::vector<Tap> rows = Taps(top, crop_height, kPhotoHeight);

  // Rows first: each output column of the crop, then down.
  std::vector<float> across(static_cast<size_t>(picture.height) * kPhotoWidth * 3);
  // Only the crop's rows are filled, at their place in the whole picture, which is how the row
  // taps index them.
  for (int y = top; y < top + crop_height; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      float sum[3] = {0, 0, 0};
      const Tap& tap = columns[x];
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const uint8_t* p = picture.At(tap.first + static_cast<int>(k), y);
        for (int c = 0; c < 3; ++c) sum[c] += tap.weights[k] * p[c];
      }
      for (int c = 0; c < 3; ++c) across[(static_cast<size_t>(y) * kPhotoWidth + x) * 3 + c] = sum[c];
    }
  }
  PicturePixels out;
  out.width = kPhotoWidth;
  out.height = kPhotoHeight;
  out.bgrx.assign(static_cast<size_t>(kPhotoWidth) * kPhotoHeight * 4, 0);
  for (int y = 0; y < kPhotoHeight; ++y) {
    const Tap& tap = rows[y];
    for (int x = 0; x < kPhotoWidth; ++x) {
      float sum[3] = {0, 0, 0};
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const float* p = &across[(static_cast<size_t>(tap.first + k) * kPhotoWidth + x) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += tap.weights[k] * p[c];
      }
      for (int c = 0; c < 3; ++c) {
        // Float sums can stray just past 255, where the cast alone would wrap.
        out.bgrx[(static_cast<size_t>(y) * kPhotoWidth + x) * 4 + c] =
            static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
      }
    }
  }
  return out;
}

std::vector<uint8_t> EncodePhoto(const PicturePixels& photo) {
  assetgen::Image image(photo.width, photo.height);
  for (int y = 0; y < photo.height; ++y) {
    for (int x = 0; x < photo.width; ++x) {
      const uint8_t* p = photo.At(x, y);
      // The fourth byte is 0 after FitToMask, so alpha is set to opaque here.
      image.At(x, y) = assetgen::Pixel{p[0], p[1], p[2], 255};
    }
  }
  return assetgen::EncodeJpeg(image, kPhotoQuality);
}

}  // namespace cardmaker
