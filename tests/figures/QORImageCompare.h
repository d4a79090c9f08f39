#ifndef QORImageCompare_h
#define QORImageCompare_h

// Pictures as plain RGBA buffers, read from and written to PNG files, and the comparison the image test makes
// between a drawn frame and its stored reference.

#include <string>
#include <vector>

class QORRasterRender;

struct QORImage
{
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgba; // 4 bytes a pixel, not premultiplied, rows top to bottom
};

// The pixels of a flushed frame.
QORImage QORImageOf(const QORRasterRender& frame);

// Any PNG is read as 8-bit RGBA. E_FAIL with error set when the file is missing or not a PNG.
long QORReadPNG(const std::string& path, QORImage& image, std::string& error);
long QORWritePNG(const std::string& path, const QORImage& image, std::string& error);

// Two pictures agree when they have the same size and at most MaxDiffering pixels have a channel (red, green,
// blue or alpha) that differs by more than ChannelDelta.
struct QORImageTolerance
{
  int ChannelDelta = 0;
  int MaxDiffering = 0;
};

struct QORImageComparison
{
  unsigned char SameSize = 0;
  int Differing = 0;    // pixels with a channel off by more than the delta
  int LargestDelta = 0; // over every pixel and channel
  // The expected picture faded to light grey; pixels off by more than the delta in red, by less (but by something)
  // in yellow. Empty when the sizes differ.
  QORImage Diff;

  unsigned char Agrees(const QORImageTolerance& tolerance) const
  {
    return SameSize && Differing <= tolerance.MaxDiffering;
  }
};

QORImageComparison QORCompareImages(const QORImage& expected, const QORImage& actual, int channelDelta);

#endif
