#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "primitives/QORSurfacic3DManipulatorPointGP.h"
#include "primitives/QORSurfacicRepBuilders.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORReps.h"
#include <cmath>

using namespace QORTranslatorSlot;

namespace
{
// Where a handle sits along its piece.
using Place = QORSurfacic3DManipulatorPointGP;

const unsigned int HighlightColor = 251;
// Size of the arrow when it only carries the invert handle: a label offset and a head, in screen units.
const double ScreenOnlyArrowSize = 12.0 + 6.0;

const QORUnicodeString Equals(" = ");

// "name = value" (the value as "%.3g" shows it) into text, whose storage a drag's rebuilds reuse; empty without a
// parameter or a value.
void CoordinateText(const QORIUbrParm_var& parm, const QORUnicodeString& name, QORUnicodeString& text)
{
  QORIUbrValue* value = parm ? parm->GetCurrentValue() : nullptr;
  if (!value)
  {
    text = QORUnicodeString();
    return;
  }
  text = name;
  text.Append(Equals);
  text.AppendGeneral(value->AsReal(), 3);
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

  if (arrowIsInvertHandle)
  {
    QOR3DRep* rep = GetManipRep(InvertHandle);
    BuildTranslatorArrowRep(_Origin, _CurrentDirection, size, inModelUnits, _UseLengthManip, arrowIsInvertHandle, color,
                            rep);
    putManipRep(InvertHandle, rep);
  }
  else
  {
    QOR3DRep* rep = GetRep(Arrow);
    BuildTranslatorArrowRep(_Origin, _CurrentDirection, size, inModelUnits, _UseLengthManip, arrowIsInvertHandle, color,
                            rep);
    putRep(Arrow, rep);
  }

  // A handle of manipulator slot, of the point primitive's kind; returns where it was placed.
  auto buildHandle = [&](int slot, Place::PointMode kind, unsigned char locked) {
    QOR3DRep* handle = GetManipRep(slot);
    const QORMathPoint position =
      BuildTranslatorPointRep(_Origin, _CurrentDirection, size, inModelUnits, kind, handle, _Highlighted, locked);
    putManipRep(slot, handle);
    return position;
  };

  if (_UseLengthManip)
  {
    _LengthHandlePosition = buildHandle(LengthHandle, Place::BarEnd, _LengthLocked);

    QORSurfacicManipSupport::LabelText(_Label, _LengthParm, _ShowValueInLabel, _LabelText);
    QOR3DRep* label = GetManipRep(Label);
    _LabelPosition =
      BuildTranslatorTextRep(_LabelText, _Origin, _CurrentDirection, size, inModelUnits, 1, color, label);
    putManipRep(Label, label);
  }

  if (_UseInvertManip && (_UseLengthManip || _UseAngle3DManip))
    buildHandle(InvertHandle, inModelUnits ? Place::BeforeTip : Place::AfterStart, _InvertLocked);

  if (_UseAngle3DManip) _Angle3DHandlePosition = buildHandle(DirectionHandle, Place::Tip, _Angle3DLocked);

  if (!_ShowCoordinates)
  {
    SetRep(CoordinateBox, nullptr);
    _CoordinateNamesKnown = 0;
    return;
  }
  if (!_CoordinateNamesKnown)
  {
    static const char* const keys[3] = {"QORSurfacicTranslator.XCoord", "QORSurfacicTranslator.YCoord",
                                        "QORSurfacicTranslator.ZCoord"};
    for (int i = 0; i < 3; ++i)
      _CoordinateNames[i] = QORMsgCatalog::BuildMessage("QORSurfacicTranslator", keys[i], nullptr, 0, "", nullptr);
    _CoordinateNamesKnown = 1;
  }
  const QORIUbrParm_var* parms[3] = {&_XParm, &_YParm, &_ZParm};
  for (int i = 0; i < 3; ++i) CoordinateText(*parms[i], _CoordinateNames[i], _CoordinateTexts[i]);
  const QORUnicodeString& textX = _CoordinateTexts[0];
  const QORUnicodeString& textY = _CoordinateTexts[1];
  const QORUnicodeString& textZ = _CoordinateTexts[2];
  // The box spans the signed length: a negative length puts its far corner behind the origin.
  const QORMathPoint corner = CalcArrowHeadPosition();
  QOR3DRep* box = GetRep(CoordinateBox);
  BuildCoordinateBoxRep(_Origin, corner, textX, textY, textZ, _CoordinatesColor, DISTANCE_DEFAULT_THICKNESS,
                        DISTANCE_DEFAULT_LINESTYLE, box);
  putRep(CoordinateBox, box);
}
