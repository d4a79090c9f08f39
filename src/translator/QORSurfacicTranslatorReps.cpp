#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "primitives/QORSurfacic3DManipulatorPointGP.h"
#include "primitives/QORSurfacicRepBuilders.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORReps.h"
#include <cfenv>
#include <cmath>
#include <cstring>

using namespace QORTranslatorSlot;

namespace
{
// Where a handle sits along its piece.
using Place = QORSurfacic3DManipulatorPointGP;

const unsigned int HighlightColor = 251;
// Size of the arrow when it only carries the invert handle: a label offset and a head, in screen units.
const double ScreenOnlyArrowSize = 12.0 + 6.0;

const QORUnicodeString Equals(" = ");

// What a coordinate's text shows.
enum CoordinateShown : unsigned char { ShowsNothing, ShowsValue, ShowsUnknown };

// "name = value" (the value as "%.3g" shows it) into text, whose storage a drag's rebuilds reuse; empty without a
// parameter or a value. The text is written only when it may read otherwise than it does (shown and bits, the
// value's, kept up to date here): 1 when it was.
unsigned char CoordinateText(const QORIUbrParm_var& parm, const QORUnicodeString& name, unsigned char& shown,
                             unsigned long long& bits, QORUnicodeString& text)
{
  QORIUbrValue* value = parm ? parm->GetCurrentValue() : nullptr;
  if (!value)
  {
    if (shown == ShowsNothing) return 0;
    shown = ShowsNothing;
    text = QORUnicodeString();
    return 1;
  }
  const double real = value->AsReal();
  unsigned long long now;
  std::memcpy(&now, &real, sizeof now);
  if (shown == ShowsValue && now == bits) return 0;
  shown = ShowsValue;
  bits = now;
  text = name;
  text.Append(Equals);
  text.AppendGeneral(real, 3);
  return 1;
}

// Exactly the same point, bit for bit: a NaN is never the same, so that a box with one is always built anew.
bool SamePoint(const QORMathPoint& a, const QORMathPoint& b)
{
  return a.GetX() == b.GetX() && a.GetY() == b.GetY() && a.GetZ() == b.GetZ() &&
         std::signbit(a.GetX()) == std::signbit(b.GetX()) && std::signbit(a.GetY()) == std::signbit(b.GetY()) &&
         std::signbit(a.GetZ()) == std::signbit(b.GetZ());
}
} // namespace

void QORSurfacicTranslator::UpdateReps()
{
  const QORSurfacicBuildThrough through(GetDrawMatrix());
  // Once detached the slots are gone: a late setter must not build representations that nothing would own.
  if (!_ModelForRep) return;

  // A builder that changed its representation in place hands back the one its slot holds: nothing to put back.
  auto putRep = [this](int slot, QOR3DRep* rep) {
    if (rep != GetRep(slot)) SetRep(slot, rep);
  };
  auto putManipRep = [this](int slot, QOR3DRep* rep) {
    if (rep != GetManipRep(slot)) SetManipRep(slot, rep);
  };

  const QORSurfacicColor color = _Highlighted ? QORSurfacicColor(HighlightColor) : _Color;
  double length = 0.0;
  GetLength(length);
  double size = std::fabs(length) * _ScaleValue + _OffsetValue;
  unsigned char inModelUnits = 1;
  if (_UseInvertManip && !_UseLengthManip)
  {
    size = ScreenOnlyArrowSize;
    inModelUnits = 0;
  }
  if (!std::isfinite(size)) size = 0.0;
  const unsigned char arrowIsInvertHandle = _UseInvertManip && !_UseLengthManip && !_UseAngle3DManip;
  // The arrow, the handles and the label lie on one line: its screen scale and frame are computed once here.
  const QORSurfacicTranslatorLine line(_Origin, _CurrentDirection, size, inModelUnits);

  if (arrowIsInvertHandle)
  {
    QOR3DRep* rep = GetManipRep(InvertHandle);
    BuildTranslatorArrowRep(line, _UseLengthManip, arrowIsInvertHandle, color, rep);
    putManipRep(InvertHandle, rep);
  }
  else
  {
    QOR3DRep* rep = GetRep(Arrow);
    BuildTranslatorArrowRep(line, _UseLengthManip, arrowIsInvertHandle, color, rep);
    putRep(Arrow, rep);
  }

  // A handle of manipulator slot, of the point primitive's kind; returns where it was placed.
  auto buildHandle = [&](int slot, Place::PointMode kind, unsigned char locked) {
    QOR3DRep* handle = GetManipRep(slot);
    const QORMathPoint position = BuildTranslatorPointRep(line, kind, handle, _Highlighted, locked);
    putManipRep(slot, handle);
    return position;
  };

  if (_UseLengthManip)
  {
    _LengthHandlePosition = buildHandle(LengthHandle, Place::BarEnd, _LengthLocked);

    QORSurfacicManipSupport::LabelText(_Label, _LengthParm, _ShowValueInLabel, _LabelText);
    QOR3DRep* label = GetManipRep(Label);
    _LabelPosition = BuildTranslatorTextRep(_LabelText, line, 1, color, label);
    putManipRep(Label, label);
  }

  if (_UseInvertManip && (_UseLengthManip || _UseAngle3DManip))
    buildHandle(InvertHandle, inModelUnits ? Place::BeforeTip : Place::AfterStart, _InvertLocked);

  if (_UseAngle3DManip) _Angle3DHandlePosition = buildHandle(DirectionHandle, Place::Tip, _Angle3DLocked);

  if (!_ShowCoordinates)
  {
    SetRep(CoordinateBox, nullptr);
    _CoordinateNamesKnown = 0;
    _CoordinateBoxBuilt = nullptr;
    return;
  }
  if (!_CoordinateNamesKnown)
  {
    static const char* const keys[3] = {"QORSurfacicTranslator.XCoord", "QORSurfacicTranslator.YCoord",
                                        "QORSurfacicTranslator.ZCoord"};
    for (int i = 0; i < 3; ++i)
      _CoordinateNames[i] = QORMsgCatalog::BuildMessage("QORSurfacicTranslator", keys[i], nullptr, 0, "", nullptr);
    _CoordinateNamesKnown = 1;
    _CoordinateBoxBuilt = nullptr;
  }
  // New names, or a rounding mode in which a number may read otherwise: every text is written again.
  const int rounding = std::fegetround();
  if (!_CoordinateBoxBuilt || rounding != _CoordinateRounding)
  {
    for (unsigned char& shown : _CoordinateShown) shown = ShowsUnknown;
    _CoordinateRounding = rounding;
  }
  const QORIUbrParm_var* parms[3] = {&_XParm, &_YParm, &_ZParm};
  unsigned char textChanged = 0;
  for (int i = 0; i < 3; ++i)
    textChanged |=
      CoordinateText(*parms[i], _CoordinateNames[i], _CoordinateShown[i], _CoordinateBits[i], _CoordinateTexts[i]);
  // The box spans the signed length: a negative length puts its far corner behind the origin.
  const QORMathPoint corner = CalcArrowHeadPosition();
  QOR3DRep* box = GetRep(CoordinateBox);
  // A step that moves nothing the box shows (a direction held by the snap, say) leaves it as the last build left it.
  if (box && box == _CoordinateBoxBuilt && !textChanged && _CoordinatesColor == _CoordinateBoxColor &&
      SamePoint(_Origin, _CoordinateBoxCorners[0]) && SamePoint(corner, _CoordinateBoxCorners[1]))
    return;
  BuildCoordinateBoxRep(_Origin, corner, _CoordinateTexts[0], _CoordinateTexts[1], _CoordinateTexts[2],
                        _CoordinatesColor, DISTANCE_DEFAULT_THICKNESS, DISTANCE_DEFAULT_LINESTYLE, box);
  putRep(CoordinateBox, box);
  _CoordinateBoxBuilt = box;
  _CoordinateBoxColor = _CoordinatesColor;
  _CoordinateBoxCorners[0] = _Origin;
  _CoordinateBoxCorners[1] = corner;
}
