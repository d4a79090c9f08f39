/*
 * Turns a rendered frame into a plain 8-bit RGBA buffer, moves such buffers to and from PNG files,
 * and compares two of them pixel by pixel. All the functions share one layout: rows from y = 0 on,
 * four bytes per pixel, no padding between rows. Reading and writing report failure through the
 * return code and the error text, while a comparison reports a size mismatch in its result.
 */
#include "QORImageCompare.h"

#include "objectmodel/QORBaseUnknown.h"
#include "visu/QORRasterRender.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>

QORImage QORImageOf(const QORRasterRender& frame)
{
  QORImage image;
  image.Width = frame.GetWidth();
  image.Height = frame.GetHeight();
  image.Rgba.resize(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4u);
  size_t at = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
    {
      // The pixel is packed with red in the highest byte and alpha in the lowest, so 0x11223344 is
      // stored as 11 22 33 44 on a machine of any byte order.
      const unsigned int p = frame.GetPixel(x, y);
      image.Rgba[at++] = static_cast<unsigned char>(p >> 24);
      image.Rgba[at++] = static_cast<unsigned char>(p >> 16);
      image.Rgba[at++] = static_cast<unsigned char>(p >> 8);
      image.Rgba[at++] = static_cast<unsigned char>(p);
    }
  return image;
}

long QORReadPNG(const std::string& path, QORImage& image, std::string& error)
{
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str()))
  {
    error = "cannot read " + path + ": " + png.message;
    return E_FAIL;
  }
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from it; libpng then converts
  // other colour types to RGBA.
  png.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
  {
    error = "cannot decode " + path + ": " + png.message;
    png_image_free(&png);
    return E_FAIL;
  }
  // The caller's image is touched only from here on, so a failed read leaves it as it was.
  image.Width = static_cast<int>(png.width);
  image.Height = static_cast<int>(png.height);
  image.Rgba.swap(pixels);
  return S_OK;
}

long QORWritePNG(const std::string& path, const QORImage& image, std::string& error)
{
  // libpng gets only a bare pointer, so a buffer shorter than width * height * 4 would be read
  // past its end.
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Rgba.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4u)
  {
    error = "no picture to write to " + path;
    return E_FAIL;
  }
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.Width);
  png.height = static_cast<png_uint_32>(image.Height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.Rgba.data(), 0, nullptr))
  {
    error = "cannot write " + path + ": " + png.message;
    return E_FAIL;
  }
  return S_OK;
}

QORImageComparison QORCompareImages(const QORImage& expected, const QORImage& actual, int channelDelta)
{
  QORImageComparison result;
  const size_t size = static_cast<size_t>(expected.Width) * static_cast<size_t>(expected.Height) * 4u;
  if (expected.Width != actual.Width || expected.Height != actual.Height || expected.Rgba.size() != size ||
      actual.Rgba.size() != size)
    return result;
  result.SameSize = 1;
  result.Diff.Width = expected.Width;
  result.Diff.Height = expected.Height;
  result.Diff.Rgba.resize(size);
  for (size_t i = 0; i < size; i += 4)
  {
    // A pixel's delta is its worst channel, alpha included, not a sum: channels off by 3, 10 and 0
    // give 10.
    int delta = 0;
    for (size_t c = 0; c < 4; ++c)
      delta = std::max(delta, std::abs(static_cast<int>(expected.Rgba[i + c]) - static_cast<int>(actual.Rgba[i + c])));
    result.LargestDelta = std::max(result.LargestDelta, delta);
    unsigned char* d = &result.Diff.Rgba[i];
    // Strictly greater: with channelDelta 24, a delta of 24 turns orange and is not counted, 25
    // turns red and is.
    if (delta > channelDelta)
    {
      ++result.Differing;
      d[0] = 255, d[1] = 0, d[2] = 0;
    }
    else if (delta > 0)
    {
      d[0] = 255, d[1] = 200, d[2] = 0;
    }
    else
    {
      const unsigned char* e = &expected.Rgba[i];
      const int luminance = (e[0] * 3 + e[1] * 6 + e[2]) / 10;
      // Equal pixels fade to greys from 160 to 255, so that the marked ones stand out; luminance
      // 100 gives 160 + 37 = 197.
      d[0] = d[1] = d[2] = static_cast<unsigned char>(160 + luminance * 95 / 255);
    }
    d[3] = 255;
  }
  return result;
}
