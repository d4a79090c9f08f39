#include "QORSurfacicColor.h"

QORSurfacicColor::QORSurfacicColor(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
  : _ColorIndex(255),
    _RGBA((static_cast<unsigned int>(red) << 24) | (static_cast<unsigned int>(green) << 16) |
          (static_cast<unsigned int>(blue) << 8) | static_cast<unsigned int>(alpha))
{
}

QORSurfacicColor::QORSurfacicColor(unsigned int colorIndex) : _ColorIndex(colorIndex), _RGBA(0x000000FFu) {}

QORSurfacicColor& QORSurfacicColor::operator=(const QORSurfacicColor& other)
{
  _ColorIndex = other._ColorIndex;
  _RGBA = other._RGBA;
  return *this;
}

QORSurfacicColor& QORSurfacicColor::operator=(QORSurfacicColor&& other)
{
  _ColorIndex = other._ColorIndex;
  _RGBA = other._RGBA;
  return *this;
}

QORBaseUnknown* QORSurfacicColor::CreateItself() { return nullptr; }

unsigned int QORSurfacicColor::ColorIndex() const { return _ColorIndex; }

unsigned int QORSurfacicColor::RGBA() const { return _RGBA; }

// Both members count even for a palette colour: two colours that differ only in an unused RGBA still differ,
// so that a setter never skips a change the caller made.
unsigned char QORSurfacicColor::operator!=(const QORSurfacicColor& other) const
{
  return (_ColorIndex != other._ColorIndex || _RGBA != other._RGBA) ? 1 : 0;
}
