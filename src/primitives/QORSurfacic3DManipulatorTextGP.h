#ifndef QORSurfacic3DManipulatorTextGP_h
#define QORSurfacic3DManipulatorTextGP_h

// A manipulator's value label. At every draw the subclass's layout moves it next to the arrow and chooses which
// corner of the text box sits on the label position, so that the text never covers the arrow. For picking, a
// rectangle over the text's extent on screen is drawn instead of the text.
//
// Anchor codes (X right, Y up on screen): 0 the position is the text box's lower-left corner, 2 lower-right,
// 6 upper-left, 8 upper-right; 4 centred.

#include "visu/QORGraphics.h"
#include "visu/QORLabelLayout.h"
#include "visu/QORRender.h"
#include "base/QORString.h"
#include "math/QORMath.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"

class QOR3DViewpoint;
class QOR4x4Matrix;
class QORFontSource;
class QORCharacterFont;

class QORSurfacic3DManipulatorTextGP : public QORDynamicGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DManipulatorTextGP)
public:
  QORSurfacic3DManipulatorTextGP(const QORUnicodeString& text, const QORMathPoint& anchor, int kind,
                                 double heightFactor, int drawOption);
  virtual ~QORSurfacic3DManipulatorTextGP();

  void DrawDynamic(QORRender* render, QOR3DViewpoint* viewpoint) override;

  // Places the label for viewpoint; answers the screen scale at the anchor (0.0 here: the base has no layout).
  virtual double UpdateTextLayout(QOR3DViewpoint* viewpoint);
  // The same for a label that will be drawn through model (null: the identity).
  double UpdateTextLayoutThrough(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model);

  const QORUnicodeString& GetText() const { return _Text; }
  const QORMathPoint& GetAnchor() const { return _Anchor; }
  int GetKind() const { return _Kind; }
  int GetAnchorCode() const { return _AnchorCode; }
  double GetHeightFactor() const { return _HeightFactor; }
  int GetDrawOption() const { return _DrawOption; }
  const QORMathPoint& GetPosition() const { return _Position; }

  // The anchor code of a label whose arrow runs along a screen direction of components a (right) and b (up), for
  // placement kind 1 to 4; -1 for another kind.
  static int AnchorCodeFor(int kind, double a, double b);

protected:
  // Back to what the constructor leaves, with new arguments; the storage kept for picking stays.
  void ResetText(const QORUnicodeString& text, const QORMathPoint& anchor, int kind, double heightFactor,
                 int drawOption);
  // placed: what the layout did with the text (null when it was not placed).
  void DrawPickRectangle(QORRender* render, QOR3DViewpoint* viewpoint, const QORMathPointf& p,
                         const QORLabelLayout::Placement* placed);

  QORUnicodeString _Text;
  QORMathPoint _Anchor;
  int _Kind;
  int _AnchorCode;
  double _HeightFactor;
  int _DrawOption;
  QORMathPoint _Position;
  // The model matrix the render draws this primitive through, while a draw runs (null: the identity).
  const QOR4x4Matrix* _DrawnThrough = nullptr;
  // What the layout (_Position, _AnchorCode) was computed for, by a subclass that keeps it; forgotten by ResetText.
  QORSurfacicDrawnFor _LayoutFor;

private:
  // Where the last pick found the label's pick rectangle on screen (what MayHitAround tests) and how the layout placed
  // it, for the view, the layout stamp and the font it was found with. A pick in the same view, the layout unchanged
  // and the text's move still the drawn frame's, tests that image against its cursor without placing the text,
  // measuring it or projecting it: the same test as the full path, on the same point to the bit.
  struct PickedAs
  {
    unsigned long long View = 0, Layout = 0;
    const QORFontSource* Source = nullptr;
    const QORCharacterFont* Font = nullptr;
    float FontHeight = 0.f, DisplayScale = 0.f;
    QORLabelLayout::Placement Placement;
    QORRender::AroundImage Image;
  };
  PickedAs _PickedAs;
  // Whether the rectangle found last lies out of the cursor's reach in this pick, the text then counted as placed.
  unsigned char SkipsAsPickedBefore(QORRender* render, QOR3DViewpoint* viewpoint);
};

#endif
