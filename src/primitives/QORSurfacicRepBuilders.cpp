#include "primitives/QORSurfacicRepBuilders.h"

#include "QORSurfacicColor.h"
#include "primitives/QORSurfacic3DRotatorArrowGP.h"
#include "primitives/QORSurfacic3DRotatorPointGP.h"
#include "primitives/QORSurfacic3DRotatorTextGP.h"
#include "primitives/QORSurfacic3DTranslatorArrowGP.h"
#include "primitives/QORSurfacic3DTranslatorPointGP.h"
#include "primitives/QORSurfacic3DTranslatorTextGP.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "session/QORSession.h"
#include "visu/QORRender.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"

#include <cmath>
#include <typeinfo>

namespace
{
const unsigned int BaseFlags = 0xFD040400u;
const unsigned int PointFlags = 0xFD040A00u;
const unsigned int BaseRGBA = 255u;

QOR3DCustomRep* AsCustomRep(QOR3DRep* rep)
{
  return (rep && rep->IsAKindOf(QOR3DCustomRep::MetaObject())) ? static_cast<QOR3DCustomRep*>(rep) : nullptr;
}

// The current window's main viewpoint: where the builders learn where a handle or a label lies.
QOR3DViewpoint* CurrentMainViewpoint()
{
  QORViewer* viewer = QORFrmLayout::GetCurrentWindowViewer();
  return viewer ? viewer->GetMain3DViewpoint() : nullptr;
}

void SetColorByte(QORGraphicAttributeSet& set, unsigned int byte)
{
  set.SetFlags((set.GetFlags() & 0x00FFFFFFu) | ((byte & 0xFFu) << 24));
}

void ChangeFlags(QORGraphicAttributeSet& set, unsigned int clear, unsigned int add)
{
  set.SetFlags((set.GetFlags() & ~clear) | add);
}

int ColorComponent(int c) { return (c < 0 || c >= 256) ? 0 : c; }

// Puts primitive into the holder's single-primitive representation (or a fresh one) with set, and runs place on it
// to learn where it lies. A fresh representation that the holder cannot take (it holds another one) is ended once
// the position is known: nothing else owns it.
template <class Primitive, class Place>
QORMathPoint& PlaceSinglePrimitive(QORMathPoint& position, Primitive* primitive, const QORGraphicAttributeSet& set,
                                   float screenRadius, QOR3DRep*& rep, Place place)
{
  position.SetCoord(0, 0, 0);
  if (!primitive) return position;
  QOR3DCustomRep* custom = AsCustomRep(rep);
  QOR3DCustomRep* used = nullptr;
  if (custom && custom->GetGPCount() == 1)
  {
    QORGraphicPrimitive* old = custom->GetGP(0);
    if (custom->ReplaceGP(old, primitive, set) == S_OK)
    {
      QORGraphicPrimitive::Destroy(old);
      used = custom;
    }
  }
  if (!used)
  {
    used = QOR3DCustomRep::CreateRep();
    used->AddGP(primitive, set);
  }
  place(primitive, CurrentMainViewpoint());
  position = primitive->GetPosition();
  const QORMathPointf centre = position.IsFinite() ? QORMathPointf(position) : QORMathPointf();
  used->SetBoundingSphere(QOR3DBoundingSphere(centre, 0.f, screenRadius));
  if (!rep) rep = used;
  else if (used != rep) QORRep::Destroy(used);
  return position;
}

// The primitive of a single-primitive representation that a rebuild can change in place: exactly of the class the
// builder makes. Null when the holder holds anything else; the builder then makes a fresh primitive as before.
template <class Primitive>
Primitive* ReusableSingle(QOR3DRep* rep)
{
  QOR3DCustomRep* custom = AsCustomRep(rep);
  if (!custom || custom->GetGPCount() != 1) return nullptr;
  QORGraphicPrimitive* gp = custom->GetGP(0);
  return (gp && typeid(*gp) == typeid(Primitive)) ? static_cast<Primitive*>(gp) : nullptr;
}

// The six arrow copies of a representation that a rebuild can change in place: each exactly of the class the builder
// makes, with the mode of its index. False when the holder holds anything else.
template <class Arrow>
bool ReusableArrows(QOR3DRep* rep, Arrow* (&arrows)[6])
{
  QOR3DCustomRep* custom = AsCustomRep(rep);
  if (!custom || custom->GetGPCount() != 6) return false;
  for (int mode = 0; mode < 6; ++mode)
  {
    QORGraphicPrimitive* gp = custom->GetGP(mode);
    if (!gp || typeid(*gp) != typeid(Arrow)) return false;
    arrows[mode] = static_cast<Arrow*>(gp);
    if (arrows[mode]->GetMode() != mode) return false;
  }
  return true;
}

// A single primitive changed in place: its attribute set and bounding sphere as PlaceSinglePrimitive gives them. The
// primitive is placed for viewpoint, the current window's main viewpoint (asked for when not given).
template <class Primitive, class Place>
QORMathPoint PlaceReused(Primitive* primitive, const QORGraphicAttributeSet& set, float screenRadius, QOR3DRep* rep,
                         Place place, QOR3DViewpoint* viewpoint = CurrentMainViewpoint())
{
  QOR3DCustomRep* custom = static_cast<QOR3DCustomRep*>(rep); // a reusable primitive's holder: a custom representation
  custom->SetGraphicAttributeSet(0, set);
  place(primitive, viewpoint);
  const QORMathPoint position = primitive->GetPosition();
  const QORMathPointf centre = position.IsFinite() ? QORMathPointf(position) : QORMathPointf();
  custom->SetBoundingSphere(QOR3DBoundingSphere(centre, 0.f, screenRadius));
  return position;
}

// The matrix of the innermost QORSurfacicBuildThrough alive.
const QOR4x4Matrix*& BuildMatrix()
{
  static const QOR4x4Matrix* model = nullptr;
  return model;
}

void PlacePoint(QORSurfacic3DManipulatorPointGP* p, QOR3DViewpoint* v) { p->UpdatePositionThrough(v, BuildMatrix()); }
void PlaceText(QORSurfacic3DManipulatorTextGP* t, QOR3DViewpoint* v) { t->UpdateTextLayoutThrough(v, BuildMatrix()); }

QORGraphicAttributeSet TextAttributes(const QORSurfacicColor& color);

void SetSphere(QOR3DRep* rep, const QOR3DBoundingSphere& sphere)
{
  if (rep) rep->SetBoundingSphere(sphere);
}
// The colour rule: palette index into the colour byte (253 above 255), RGBA word when the index is 255.
void ApplyColor(const QORSurfacicColor& color, QORGraphicAttributeSet& set)
{
  const unsigned int index = color.ColorIndex();
  SetColorByte(set, index > 255u ? 253u : index);
  if (index == 255u) set.SetRGBA(color.RGBA());
}

// The attribute set an arrow copy of drawing mode 0 to 5 is drawn with (a mode outside gets the colour rule only).
QORGraphicAttributeSet ArrowModeAttributes(int mode, const QORSurfacicColor& color)
{
  QORGraphicAttributeSet set(BaseFlags, BaseRGBA);
  if (mode == QORSurfacic3DManipulatorArrowGP::HeadConeTranslucent)
  {
    // The translucent copy always takes its red, green and blue from the palette entry of the colour's index;
    // outside the palette the map answers black.
    int red = 0, green = 0, blue = 0;
    QORColorMap().GetColor(color.ColorIndex(), red, green, blue);
    SetColorByte(set, 255u);
    set.SetRGBA((static_cast<unsigned int>(ColorComponent(red)) << 24) |
                (static_cast<unsigned int>(ColorComponent(green)) << 16) |
                (static_cast<unsigned int>(ColorComponent(blue)) << 8) | 20u);
    ChangeFlags(set, 0u, 0x80u);
    return set;
  }
  ApplyColor(color, set);
  switch (mode)
  {
  case QORSurfacic3DManipulatorArrowGP::HeadCone:
    ChangeFlags(set, 0x10u, 0x20u);
    break;
  case QORSurfacic3DManipulatorArrowGP::Shaft:
    ChangeFlags(set, 0x20u, 0x10u);
    break;
  case QORSurfacic3DManipulatorArrowGP::ShaftSecondStyle:
  case QORSurfacic3DManipulatorArrowGP::GuidesSecondStyle:
    ChangeFlags(set, 0xE40000u, 0x180000u);
    break;
  case QORSurfacic3DManipulatorArrowGP::Guides:
    ChangeFlags(set, 0xF00020u, 0xC0010u);
    break;
  default:
    break;
  }
  return set;
}
// The six copies' attribute sets for color, as ArrowModeAttributes gives them. Every rebuild of a drag asks for the
// same colour: the last one's sets are kept, with the palette entry the translucent copy takes from it.
const QORGraphicAttributeSet* ArrowAttributeSets(const QORSurfacicColor& color)
{
  struct Kept
  {
    unsigned char Known = 0;
    unsigned int Index = 0, RGBA = 0;
    int Red = 0, Green = 0, Blue = 0;
    QORGraphicAttributeSet Sets[6];
  };
  static Kept kept;
  const unsigned int index = color.ColorIndex(), rgba = color.RGBA();
  int red = 0, green = 0, blue = 0;
  QORColorMap().GetColor(index, red, green, blue);
  if (!kept.Known || kept.Index != index || kept.RGBA != rgba || kept.Red != red || kept.Green != green ||
      kept.Blue != blue)
  {
    kept.Known = 0;
    for (int mode = 0; mode < 6; ++mode) kept.Sets[mode] = ArrowModeAttributes(mode, color);
    kept.Index = index;
    kept.RGBA = rgba;
    kept.Red = red;
    kept.Green = green;
    kept.Blue = blue;
    kept.Known = 1;
  }
  return kept.Sets;
}

QORGraphicAttributeSet TextAttributes(const QORSurfacicColor& color)
{
  QORGraphicAttributeSet set(BaseFlags, BaseRGBA);
  ApplyColor(color, set);
  return set;
}

// Six fresh copies of one arrow into the holder: they draw from one kept cone (and arc), shared before any of them
// is handed over (handing one over may end it).
template <class Arrow>
void AddArrowCopies(Arrow* (&arrows)[6], const QORSurfacicColor& color, QOR3DRep*& rep)
{
  for (int mode = 1; mode < 6; ++mode) arrows[mode]->ShareDrawingWith(*arrows[0]);
  for (int mode = 0; mode < 6; ++mode) AddArrowModePrimitive(arrows[mode], mode, color, rep);
}

// The arrow copies changed in place: each takes its mode's attribute set again.
template <class Arrow, class SetArrow>
void UpdateArrows(Arrow* (&arrows)[6], const QORSurfacicColor& color, QOR3DRep* rep, SetArrow set)
{
  QOR3DCustomRep* custom = AsCustomRep(rep);
  const QORGraphicAttributeSet* sets = ArrowAttributeSets(color);
  for (int mode = 0; mode < 6; ++mode)
  {
    set(arrows[mode]);
    custom->SetGraphicAttributeSet(mode, sets[mode]);
  }
}
} // namespace

void AddArrowModePrimitive(QORSurfacic3DManipulatorArrowGP* primitive, int mode, const QORSurfacicColor& color,
                           QOR3DRep*& rep)
{
  QOR3DCustomRep* custom = AsCustomRep(rep);
  if (!primitive) return;
  const QORGraphicAttributeSet set = ArrowModeAttributes(mode, color);
  if (!custom)
  {
    QOR3DCustomRep* fresh = QOR3DCustomRep::CreateRep();
    fresh->AddGP(primitive, set);
    if (!rep) rep = fresh;
    else QORRep::Destroy(fresh); // the holder keeps a representation of another kind; nothing would own this one
    return;
  }
  if (custom->GetGPCount() >= 6)
  {
    QORGraphicPrimitive* old = custom->GetGP(mode);
    if (old && custom->ReplaceGP(old, primitive, set) == S_OK) QORGraphicPrimitive::Destroy(old);
    else QORGraphicPrimitive::Destroy(primitive);
    return;
  }
  custom->AddGP(primitive, set);
}

QORMathPoint& SetSinglePrimitiveRep(QORMathPoint& position, QORSurfacic3DManipulatorPointGP* primitive, QOR3DRep*& rep)
{
  return PlaceSinglePrimitive(position, primitive, QORGraphicAttributeSet(PointFlags, BaseRGBA), 8.f, rep, PlacePoint);
}

QORMathPoint& SetSinglePrimitiveRep(QORMathPoint& position, QORSurfacic3DManipulatorTextGP* primitive,
                                    const QORSurfacicColor& color, QOR3DRep*& rep)
{
  return PlaceSinglePrimitive(position, primitive, TextAttributes(color), 100.f, rep, PlaceText);
}

QORSurfacicBuildThrough::QORSurfacicBuildThrough(const QOR4x4Matrix* model) : _Previous(BuildMatrix())
{
  BuildMatrix() = model;
}

QORSurfacicBuildThrough::~QORSurfacicBuildThrough() { BuildMatrix() = _Previous; }

void BuildRotatorArrowRep(const QORMathPoint& anchor, const QORMathLine& axis, const double& angle,
                          const unsigned char& showHeadBar, const unsigned char& drawnWhenPicking,
                          const QORSurfacicColor& color, QOR3DRep*& rep)
{
  QORMathPoint centre;
  double radius = 0.0;
  QORSurfacic3DRotatorArrowGP* arrows[6] = {};
  if (ReusableArrows(rep, arrows))
  {
    UpdateArrows(arrows, color, rep,
                 [&](QORSurfacic3DRotatorArrowGP* a) { a->Set(anchor, axis, angle, showHeadBar, drawnWhenPicking); });
    arrows[0]->UpdateGeometryThrough(CurrentMainViewpoint(), BuildMatrix());
    centre = arrows[0]->GetCenter();
    radius = arrows[0]->GetRadius();
  }
  else
  {
    for (int mode = 0; mode < 6; ++mode)
      arrows[mode] = new QORSurfacic3DRotatorArrowGP(anchor, axis, angle, showHeadBar, drawnWhenPicking, mode);
    arrows[0]->UpdateGeometryThrough(CurrentMainViewpoint(), BuildMatrix());
    centre = arrows[0]->GetCenter();
    radius = arrows[0]->GetRadius();
    AddArrowCopies(arrows, color, rep);
  }
  if (!centre.IsFinite() || !std::isfinite(radius))
  {
    centre = QORMathPoint();
    radius = 0.0;
  }
  SetSphere(rep, QOR3DBoundingSphere(QORMathPointf(centre), static_cast<float>(radius), 0.f));
}

QORMathPoint BuildRotatorPointRep(const QORMathPoint& anchor, const QORMathLine& axis, const double& angle,
                                  const int& mode, QOR3DRep*& rep, unsigned char highlighted, unsigned char locked)
{
  if (QORSurfacic3DRotatorPointGP* point = ReusableSingle<QORSurfacic3DRotatorPointGP>(rep))
  {
    point->Set(anchor, axis, angle, mode, highlighted, locked);
    return PlaceReused(point, QORGraphicAttributeSet(PointFlags, BaseRGBA), 8.f, rep, PlacePoint);
  }
  QORMathPoint position;
  return SetSinglePrimitiveRep(position,
                               new QORSurfacic3DRotatorPointGP(anchor, axis, angle, mode, highlighted, locked), rep);
}

QORMathPoint BuildRotatorTextRep(const QORUnicodeString& text, const QORMathPoint& anchor, const QORMathLine& axis,
                                 const double& angle, int kind, const QORSurfacicColor& color, QOR3DRep*& rep)
{
  if (QORSurfacic3DRotatorTextGP* label = ReusableSingle<QORSurfacic3DRotatorTextGP>(rep))
  {
    label->Set(text, anchor, axis, angle, kind, 0.0, 0);
    return PlaceReused(label, TextAttributes(color), 100.f, rep, PlaceText);
  }
  QORMathPoint position;
  return SetSinglePrimitiveRep(position, new QORSurfacic3DRotatorTextGP(text, anchor, axis, angle, kind, 0.0, 0), color,
                               rep);
}

void BuildTranslatorArrowRep(const QORMathPoint& origin, const QORMathVector& direction, const double& length,
                             const unsigned char& lengthInModelUnits, const unsigned char& showHeadBar,
                             const unsigned char& drawnWhenPicking, const QORSurfacicColor& color, QOR3DRep*& rep)
{
  QORSurfacic3DTranslatorArrowGP* arrows[6] = {};
  if (ReusableArrows(rep, arrows))
    UpdateArrows(arrows, color, rep, [&](QORSurfacic3DTranslatorArrowGP* a) {
      a->Set(origin, direction, length, lengthInModelUnits, showHeadBar, drawnWhenPicking);
    });
  else
  {
    for (int mode = 0; mode < 6; ++mode)
      arrows[mode] = new QORSurfacic3DTranslatorArrowGP(origin, direction, length, lengthInModelUnits, showHeadBar,
                                                        drawnWhenPicking, mode);
    AddArrowCopies(arrows, color, rep);
  }
  const QORMathPointf centre = origin.IsFinite() ? QORMathPointf(origin) : QORMathPointf();
  const float L = std::isfinite(length) ? static_cast<float>(std::fabs(length)) : 0.f;
  // In model units: the shaft's model radius and the head's screen millimetre about the same centre, the union of
  // the two concentric spheres.
  if (lengthInModelUnits) SetSphere(rep, QOR3DBoundingSphere(centre, L, 1.f));
  else SetSphere(rep, QOR3DBoundingSphere(centre, 0.f, L));
}

QORMathPoint BuildTranslatorPointRep(const QORMathPoint& origin, const QORMathVector& direction, const double& length,
                                     const unsigned char& lengthInModelUnits, const int& mode, QOR3DRep*& rep,
                                     unsigned char highlighted, unsigned char locked)
{
  if (QORSurfacic3DTranslatorPointGP* reused = ReusableSingle<QORSurfacic3DTranslatorPointGP>(rep))
  {
    reused->Set(origin, direction, length, lengthInModelUnits, mode, highlighted, locked);
    return PlaceReused(reused, QORGraphicAttributeSet(PointFlags, BaseRGBA), 8.f, rep, PlacePoint);
  }
  QORMathPoint position;
  QORSurfacic3DTranslatorPointGP* point =
    new QORSurfacic3DTranslatorPointGP(origin, direction, length, lengthInModelUnits, mode, highlighted, locked);
  return SetSinglePrimitiveRep(position, point, rep);
}

QORMathPoint BuildTranslatorTextRep(const QORUnicodeString& text, const QORMathPoint& origin,
                                    const QORMathVector& direction, const double& length,
                                    const unsigned char& lengthInModelUnits, int kind, const QORSurfacicColor& color,
                                    QOR3DRep*& rep)
{
  if (QORSurfacic3DTranslatorTextGP* label = ReusableSingle<QORSurfacic3DTranslatorTextGP>(rep))
  {
    label->Set(text, origin, direction, length, lengthInModelUnits, kind, 0.0, 0);
    return PlaceReused(label, TextAttributes(color), 100.f, rep, PlaceText);
  }
  QORMathPoint position;
  return SetSinglePrimitiveRep(
    position, new QORSurfacic3DTranslatorTextGP(text, origin, direction, length, lengthInModelUnits, kind, 0.0, 0),
    color, rep);
}

QORSurfacicTranslatorLine::QORSurfacicTranslatorLine(const QORMathPoint& origin, const QORMathVector& direction,
                                                     double length, unsigned char lengthInModelUnits)
  : _Origin(origin),
    _Direction(direction),
    _Length(length),
    _LengthInModelUnits(lengthInModelUnits),
    _Viewpoint(CurrentMainViewpoint()),
    _Generation(_Viewpoint ? _Viewpoint->GetGeneration() : 0),
    _Model(BuildMatrix()),
    // The scale each handle and the label would take at the origin, through the matrix they are built through.
    _Frame(origin, direction, length, lengthInModelUnits, _Viewpoint, GetScreenScale(_Viewpoint, origin, _Model))
{
}

bool QORSurfacicTranslatorLine::Stands() const
{
  return CurrentMainViewpoint() == _Viewpoint && BuildMatrix() == _Model &&
         (!_Viewpoint || _Viewpoint->GetGeneration() == _Generation);
}

void BuildTranslatorArrowRep(const QORSurfacicTranslatorLine& line, unsigned char showHeadBar,
                             unsigned char drawnWhenPicking, const QORSurfacicColor& color, QOR3DRep*& rep)
{
  // The arrow computes its geometry when it is drawn, for the render's view: a rebuild only hands it its arguments.
  BuildTranslatorArrowRep(line.GetOrigin(), line.GetDirection(), line.GetLength(), line.GetLengthInModelUnits(),
                          showHeadBar, drawnWhenPicking, color, rep);
}

QORMathPoint BuildTranslatorPointRep(const QORSurfacicTranslatorLine& line, int mode, QOR3DRep*& rep,
                                     unsigned char highlighted, unsigned char locked)
{
  QORSurfacic3DTranslatorPointGP* point = ReusableSingle<QORSurfacic3DTranslatorPointGP>(rep);
  // The first build, or a line that no longer stands, goes the way of a builder without one.
  if (!point || !line.Stands())
    return BuildTranslatorPointRep(line.GetOrigin(), line.GetDirection(), line.GetLength(),
                                   line.GetLengthInModelUnits(), mode, rep, highlighted, locked);
  point->Set(line.GetOrigin(), line.GetDirection(), line.GetLength(), line.GetLengthInModelUnits(), mode, highlighted,
             locked);
  return PlaceReused(
    point, QORGraphicAttributeSet(PointFlags, BaseRGBA), 8.f, rep,
    [&line](QORSurfacic3DTranslatorPointGP* p, QOR3DViewpoint* v) {
      p->UpdatePositionOnLine(v, line.GetModel(), line.GetFrame());
    },
    line.GetViewpoint());
}

QORMathPoint BuildTranslatorTextRep(const QORUnicodeString& text, const QORSurfacicTranslatorLine& line, int kind,
                                    const QORSurfacicColor& color, QOR3DRep*& rep)
{
  QORSurfacic3DTranslatorTextGP* label = ReusableSingle<QORSurfacic3DTranslatorTextGP>(rep);
  if (!label || !line.Stands())
    return BuildTranslatorTextRep(text, line.GetOrigin(), line.GetDirection(), line.GetLength(),
                                  line.GetLengthInModelUnits(), kind, color, rep);
  label->Set(text, line.GetOrigin(), line.GetDirection(), line.GetLength(), line.GetLengthInModelUnits(), kind, 0.0, 0);
  return PlaceReused(
    label, TextAttributes(color), 100.f, rep,
    [&line](QORSurfacic3DTranslatorTextGP* t, QOR3DViewpoint* v) {
      t->UpdateTextLayoutOnLine(v, line.GetModel(), line.GetFrame());
    },
    line.GetViewpoint());
}

namespace
{
// The nine primitives of a coordinate box, in the order the builder adds them.
struct CoordinateBoxPrimitives
{
  QOR3DPolylineGP* Faces[2];
  QOR3DLineGP* Edges[4];
  QOR3DAnnotationTextGP* Texts[3];
};

template <class Primitive>
Primitive* ExactlyOf(QOR3DCustomRep* box, int index)
{
  QORGraphicPrimitive* gp = box->GetGP(index);
  return (gp && typeid(*gp) == typeid(Primitive)) ? static_cast<Primitive*>(gp) : nullptr;
}

// A box the last build filled, which a rebuild can change in place: false when the holder holds anything else.
bool ReusableCoordinateBox(QOR3DCustomRep* box, CoordinateBoxPrimitives& into)
{
  if (!box || box->GetGPCount() != 9) return false;
  for (int i = 0; i < 2; ++i)
    if (!(into.Faces[i] = ExactlyOf<QOR3DPolylineGP>(box, i))) return false;
  for (int i = 0; i < 4; ++i)
    if (!(into.Edges[i] = ExactlyOf<QOR3DLineGP>(box, 2 + i))) return false;
  for (int i = 0; i < 3; ++i)
    if (!(into.Texts[i] = ExactlyOf<QOR3DAnnotationTextGP>(box, 6 + i))) return false;
  return true;
}

void EmptyBox(QOR3DCustomRep* box)
{
  while (box->GetGPCount() >= 1)
  {
    QORGraphicPrimitive* old = box->GetGP(0);
    box->RemoveGP(old);
    QORGraphicPrimitive::Destroy(old);
  }
}
} // namespace

void BuildCoordinateBoxRep(const QORMathPoint& a, const QORMathPoint& b, const QORUnicodeString& textX,
                           const QORUnicodeString& textY, const QORUnicodeString& textZ, unsigned int colorIndex,
                           unsigned int thickness, unsigned int lineStyle, QOR3DRep*& rep)
{
  QOR3DCustomRep* box = AsCustomRep(rep);
  if (!box) box = QOR3DCustomRep::CreateRep();
  rep = box;

  QORGraphicAttributeSet set(BaseFlags, BaseRGBA);
  SetColorByte(set, colorIndex <= 255u ? colorIndex : 253u);
  const unsigned int thicknessField = thickness <= 8u ? (thickness + 64u - 9u) % 64u : 55u;
  const unsigned int styleField = lineStyle <= 63u ? lineStyle : 1u;
  set.SetFlags((set.GetFlags() & ~(0x3Fu << 12) & ~(0x3Fu << 18)) | (thicknessField << 12) | (styleField << 18));

  // A corner that is not a point (or beyond what the render can hold) leaves the box empty rather than drawing NaN.
  const QORMathPointf A(a);
  const float dx = static_cast<float>(b.GetX()) - A.x;
  const float dy = static_cast<float>(b.GetY()) - A.y;
  const float dz = static_cast<float>(b.GetZ()) - A.z;
  const float reach[6] = {A.x + dx, A.y + dy, A.z + dz, dx, dy, dz};
  bool finite = std::isfinite(A.x) && std::isfinite(A.y) && std::isfinite(A.z);
  for (float f : reach)
    if (!std::isfinite(f)) finite = false;
  if (!finite)
  {
    EmptyBox(box);
    return;
  }
  const float face[15] = {A.x,      A.y, A.z,      A.x, A.y, A.z + dz, A.x, A.y + dy,
                          A.z + dz, A.x, A.y + dy, A.z, A.x, A.y,      A.z};
  float shifted[15];
  // Written out per corner rather than by index tests (the 0 added keeps a -0 of the face a +0 here, as ever).
  for (int c = 0; c < 15; c += 3)
  {
    shifted[c] = face[c] + dx;
    shifted[c + 1] = face[c + 1] + 0.f;
    shifted[c + 2] = face[c + 2] + 0.f;
  }
  float lines[4][6];
  for (int corner = 0; corner < 4; ++corner)
    for (int k = 0; k < 3; ++k)
    {
      lines[corner][k] = face[3 * corner + k];
      lines[corner][3 + k] = shifted[3 * corner + k];
    }
  const QORMathPointf textPositions[3] = {QORMathPointf(A.x + dx / 2.f, A.y, A.z),
                                          QORMathPointf(A.x, A.y + dy / 2.f, A.z),
                                          QORMathPointf(A.x, A.y, A.z + dz / 2.f)};
  const QORUnicodeString* texts[3] = {&textX, &textY, &textZ};

  // A drag moves the corner at every step: the nine primitives are changed where they stand, not made again.
  CoordinateBoxPrimitives held;
  if (ReusableCoordinateBox(box, held))
  {
    held.Faces[0]->SetPoints(face, 5);
    held.Faces[1]->SetPoints(shifted, 5);
    for (int corner = 0; corner < 4; ++corner) held.Edges[corner]->SetPoints(lines[corner], 2);
    for (int i = 0; i < 3; ++i)
    {
      held.Texts[i]->SetPosition(textPositions[i]);
      held.Texts[i]->SetText(*texts[i]);
    }
    for (int i = 0; i < 9; ++i) box->SetGraphicAttributeSet(i, set);
    return;
  }

  EmptyBox(box);
  box->AddGP(new QOR3DPolylineGP(face, 5, 1), set);
  box->AddGP(new QOR3DPolylineGP(shifted, 5, 1), set);
  for (int corner = 0; corner < 4; ++corner) box->AddGP(new QOR3DLineGP(lines[corner], 2, 1, 0), set);
  for (int i = 0; i < 3; ++i) box->AddGP(new QOR3DAnnotationTextGP(textPositions[i], *texts[i], 3, 0, 0, 0), set);
}
