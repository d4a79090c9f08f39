#ifndef QORSurfacicColor_h
#define QORSurfacicColor_h

#include "QORSurfacicManipulatorsExport.h"

class QORBaseUnknown;

// The colour a manipulator draws itself in: a palette index, or 255 and an explicit RGBA value.
class QOR_SURFACIC_EXPORT QORSurfacicColor
{
public:
  QORSurfacicColor(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
  QORSurfacicColor(unsigned int colorIndex);
  QORSurfacicColor(const QORSurfacicColor&) = default;
  QORSurfacicColor(QORSurfacicColor&&) = default;
  QORSurfacicColor& operator=(const QORSurfacicColor&);
  QORSurfacicColor& operator=(QORSurfacicColor&&);

  unsigned int ColorIndex() const;
  unsigned int RGBA() const;
  unsigned char operator!=(const QORSurfacicColor& other) const;

  // Always null: the platform cannot create the library's objects by class name.
  static QORBaseUnknown* CreateItself();

private:
  unsigned int _ColorIndex;
  unsigned int _RGBA;
};

#endif
