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

QORUnicodeString CoordinateText(const QORIUbrParm_var& parm, const char* key)
{
  QORUnicodeString text;
  if (!parm) return text;
  QORUnicodeString name = QORMsgCatalog::BuildMessage("QORSurfacicTranslator", key, nullptr, 0, "", nullptr);
  QORIUbrValue* value = parm->GetCurrentValue();
  if (!value) return text;
  QORUnicodeString number;
  number.BuildFromNum(value->AsReal(), "%.3g");
  text = name + QORUnicodeString(" = ") + number;
  return text;
}
}

void QORSurfacicTranslator::UpdateReps()
{
  // Once detached the slots are gone: a late setter must not build representations that nothing would own.
  if (!_ModelForRep) return;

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
    BuildTranslatorArrowRep(_Origin, _CurrentDirection, size, inModelUnits, _UseLengthManip, arrowIsInvertHandle,
                            color, rep);
    SetManipRep(InvertHandle, rep);
  }
  else
  {
    QOR3DRep* rep = GetRep(Arrow);
    BuildTranslatorArrowRep(_Origin, _CurrentDirection, size, inModelUnits, _UseLengthManip, arrowIsInvertHandle,
                            color, rep);
    SetRep(Arrow, rep);
  }

  // A handle of manipulator slot, of the point primitive's kind; returns where it was placed.
  auto buildHandle = [&](int slot, Place::PointMode kind, unsigned char locked) {
    QOR3DRep* handle = GetManipRep(slot);
    const QORMathPoint position = BuildTranslatorPointRep(_Origin, _CurrentDirection, size, inModelUnits, kind,
                                                          handle, _Highlighted, locked);
    SetManipRep(slot, handle);
    return position;
  };

  if (_UseLengthManip)
  {
    _LengthHandlePosition = buildHandle(LengthHandle, Place::BarEnd, _LengthLocked);

    const QORUnicodeString text = QORSurfacicManipSupport::LabelText(_Label, _LengthParm, _ShowValueInLabel);
    QOR3DRep* label = GetManipRep(Label);
    _LabelPosition = BuildTranslatorTextRep(text, _Origin, _CurrentDirection, size, inModelUnits, 1, color, label);
    SetManipRep(Label, label);
  }

  if (_UseInvertManip && (_UseLengthManip || _UseAngle3DManip))
    buildHandle(InvertHandle, inModelUnits ? Place::BeforeTip : Place::AfterStart, _InvertLocked);

  if (_UseAngle3DManip)
    _Angle3DHandlePosition = buildHandle(DirectionHandle, Place::Tip, _Angle3DLocked);

  if (!_ShowCoordinates)
  {
    SetRep(CoordinateBox, nullptr);
    return;
  }
  const QORUnicodeString textX = CoordinateText(_XParm, "QORSurfacicTranslator.XCoord");
  const QORUnicodeString textY = CoordinateText(_YParm, "QORSurfacicTranslator.YCoord");
  const QORUnicodeString textZ = CoordinateText(_ZParm, "QORSurfacicTranslator.ZCoord");
  // The box spans the signed length: a negative length puts its far corner behind the origin.
  const QORMathPoint corner = CalcArrowHeadPosition();
  QOR3DRep* box = GetRep(CoordinateBox);
  BuildCoordinateBoxRep(_Origin, corner, textX, textY, textZ, _CoordinatesColor, DISTANCE_DEFAULT_THICKNESS,
                        DISTANCE_DEFAULT_LINESTYLE, box);
  SetRep(CoordinateBox, box);
}
