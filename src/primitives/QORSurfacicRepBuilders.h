#ifndef QORSurfacicRepBuilders_h
#define QORSurfacicRepBuilders_h

// Builders of the manipulators' 3D representations. Each creates the dynamic primitives of one manipulator piece,
// puts them into a custom representation with their attribute sets, sizes the representation's bounding sphere
// and, for handles and labels, answers where the piece now lies so that the caller can place its 3D manipulator.
//
// Holder: the caller's representation pointer, null before the first build. A custom representation found in it
// is reused (its primitives replaced in place); a representation is stored into the holder only when the holder
// was null. A builder never destroys the holder's representation.
//
// Angles reach the builders in radians; lengths are in model units unless the in-model-units flag is cleared, in
// which case they are screen units (millimetres on screen).

#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "math/QORMath.h"
#include "base/QORString.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORGraphics.h"

class QOR3DRep;
class QORSurfacicColor;

// The model matrix the representations built while it lives will be drawn through (null: the identity). The
// handle and label positions the builders answer are then sized at the depth the render draws them at, so that
// the 3D manipulators placed there stay on the drawn handles. A manipulator sets it around its rebuild; while it
// lives, the screen scale at one point is computed once (QORSurfacicScreenScaleKept).
class QORSurfacicBuildThrough
{
public:
  explicit QORSurfacicBuildThrough(const QOR4x4Matrix* model);
  ~QORSurfacicBuildThrough();
  QORSurfacicBuildThrough(const QORSurfacicBuildThrough&) = delete;
  QORSurfacicBuildThrough& operator=(const QORSurfacicBuildThrough&) = delete;

private:
  const QOR4x4Matrix* _Previous;
  QORSurfacicScreenScaleKept _Scale;
};

// The arc (or segment) of a rotator with its arrow head, head bar and guides: six primitives, one per drawing mode.
void BuildRotatorArrowRep(const QORMathPoint& anchor, const QORMathLine& axis, const double& angle,
                          const unsigned char& showHeadBar, const unsigned char& drawnWhenPicking,
                          const QORSurfacicColor& color, QOR3DRep*& rep);

// A rotator handle; mode chooses its place on the arc (0 bar end, 1 before the tip, 2 after the start, 3 tip).
QORMathPoint BuildRotatorPointRep(const QORMathPoint& anchor, const QORMathLine& axis, const double& angle,
                                  const int& mode, QOR3DRep*& rep, unsigned char highlighted, unsigned char locked);

// A rotator value label; kind 1 to 4 chooses how the text box is placed against the arc.
QORMathPoint BuildRotatorTextRep(const QORUnicodeString& text, const QORMathPoint& anchor, const QORMathLine& axis,
                                 const double& angle, int kind, const QORSurfacicColor& color, QOR3DRep*& rep);

// The line a translator rebuild lays its pieces along (origin, direction, length and its unit), with its frame
// (screen scale at the origin, stretch, effective length) for the current window's main viewpoint through the
// matrix of the innermost QORSurfacicBuildThrough alive: made once per rebuild and handed to the builders of the
// arrow, the handles and the label, so that none asks for the screen scale or computes the frame again. Make it
// inside the rebuild's QORSurfacicBuildThrough and use it at once; a builder given a line that no longer stands for
// the current viewpoint (as it now is) and matrix places its piece as the builders without a line do.
class QORSurfacicTranslatorLine
{
public:
  QORSurfacicTranslatorLine(const QORMathPoint& origin, const QORMathVector& direction, double length,
                            unsigned char lengthInModelUnits);

  const QORMathPoint& GetOrigin() const { return _Origin; }
  const QORMathVector& GetDirection() const { return _Direction; }
  double GetLength() const { return _Length; }
  unsigned char GetLengthInModelUnits() const { return _LengthInModelUnits; }
  QOR3DViewpoint* GetViewpoint() const { return _Viewpoint; }
  const QOR4x4Matrix* GetModel() const { return _Model; }
  const QORSurfacicLineFrame& GetFrame() const { return _Frame; }
  // The viewpoint is still the current window's main one, as it stood, and the matrix the one built through.
  bool Stands() const;

private:
  QORMathPoint _Origin;
  QORMathVector _Direction;
  double _Length;
  unsigned char _LengthInModelUnits;
  QOR3DViewpoint* _Viewpoint;
  unsigned long long _Generation;
  const QOR4x4Matrix* _Model;
  QORSurfacicLineFrame _Frame;
};

void BuildTranslatorArrowRep(const QORSurfacicTranslatorLine& line, unsigned char showHeadBar,
                             unsigned char drawnWhenPicking, const QORSurfacicColor& color, QOR3DRep*& rep);
QORMathPoint BuildTranslatorPointRep(const QORSurfacicTranslatorLine& line, int mode, QOR3DRep*& rep,
                                     unsigned char highlighted, unsigned char locked);
QORMathPoint BuildTranslatorTextRep(const QORUnicodeString& text, const QORSurfacicTranslatorLine& line, int kind,
                                    const QORSurfacicColor& color, QOR3DRep*& rep);

// The same, each for a line of its own.
void BuildTranslatorArrowRep(const QORMathPoint& origin, const QORMathVector& direction, const double& length,
                             const unsigned char& lengthInModelUnits, const unsigned char& showHeadBar,
                             const unsigned char& drawnWhenPicking, const QORSurfacicColor& color, QOR3DRep*& rep);

QORMathPoint BuildTranslatorPointRep(const QORMathPoint& origin, const QORMathVector& direction, const double& length,
                                     const unsigned char& lengthInModelUnits, const int& mode, QOR3DRep*& rep,
                                     unsigned char highlighted, unsigned char locked);

QORMathPoint BuildTranslatorTextRep(const QORUnicodeString& text, const QORMathPoint& origin,
                                    const QORMathVector& direction, const double& length,
                                    const unsigned char& lengthInModelUnits, int kind, const QORSurfacicColor& color,
                                    QOR3DRep*& rep);

// The wire box with opposite corners a and b (edges along the model axes) and the labels of its three edges that
// leave a. Unlike the other builders it always stores its representation into the holder, emptied first when it
// was already a custom representation.
void BuildCoordinateBoxRep(const QORMathPoint& a, const QORMathPoint& b, const QORUnicodeString& textX,
                           const QORUnicodeString& textY, const QORUnicodeString& textZ, unsigned int colorIndex,
                           unsigned int thickness, unsigned int lineStyle, QOR3DRep*& rep);

// Shared steps of the builders.

class QORSurfacic3DManipulatorArrowGP;
class QORSurfacic3DManipulatorPointGP;
class QORSurfacic3DManipulatorTextGP;

// Puts one arrow copy at index mode of the holder's representation (replacing what sat there once the
// representation holds its six copies), with the attribute set of its drawing mode. Takes the primitive over
// whatever happens.
void AddArrowModePrimitive(QORSurfacic3DManipulatorArrowGP* primitive, int mode, const QORSurfacicColor& color,
                           QOR3DRep*& rep);

// Puts a handle (no colour: the point draws its own) or a label into its own single-primitive representation and
// writes where it now lies into position, (0, 0, 0) for a null primitive; answers position. Take the primitive
// over whatever happens.
QORMathPoint& SetSinglePrimitiveRep(QORMathPoint& position, QORSurfacic3DManipulatorPointGP* primitive, QOR3DRep*& rep);
QORMathPoint& SetSinglePrimitiveRep(QORMathPoint& position, QORSurfacic3DManipulatorTextGP* primitive,
                                    const QORSurfacicColor& color, QOR3DRep*& rep);

#endif
