#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "primitives/QORSurfacicRepBuilders.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORReps.h"
#include <cmath>

namespace
{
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
    QOR3DRep* rep = GetManipRep(1);
    BuildTranslatorArrowRep(_Origin, _CurrentDirection, size, inModelUnits, _UseLengthManip, arrowIsInvertHandle,
                            color, rep);
    SetManipRep(1, rep);
  }
  else
  {
    QOR3DRep* rep = GetRep(0);
    BuildTranslatorArrowRep(_Origin, _CurrentDirection, size, inModelUnits, _UseLengthManip, arrowIsInvertHandle,
                            color, rep);
    SetRep(0, rep);
  }

  // A handle of manipulator slot, of the point primitive's kind; returns where it was placed.
  auto buildHandle = [&](int slot, int kind, unsigned char locked) {
    QOR3DRep* handle = GetManipRep(slot);
    const QORMathPoint position = BuildTranslatorPointRep(_Origin, _CurrentDirection, size, inModelUnits, kind,
                                                          handle, _Highlighted, locked);
    SetManipRep(slot, handle);
    return position;
  };

  if (_UseLengthManip)
  {
    _LengthHandlePosition = buildHandle(0, 0, _LengthLocked);

    const QORUnicodeString text = QORSurfacicManipSupport::LabelText(_Label, _LengthParm, _ShowValueInLabel);
    QOR3DRep* label = GetManipRep(2);
    _LabelPosition = BuildTranslatorTextRep(text, _Origin, _CurrentDirection, size, inModelUnits, 1, color, label);
    SetManipRep(2, label);
  }

  if (_UseInvertManip && (_UseLengthManip || _UseAngle3DManip)) buildHandle(1, inModelUnits ? 1 : 2, _InvertLocked);

  if (_UseAngle3DManip) _Angle3DHandlePosition = buildHandle(3, 3, _Angle3DLocked);

  if (!_ShowCoordinates)
  {
    SetRep(1, nullptr);
    return;
  }
  const QORUnicodeString textX = CoordinateText(_XParm, "QORSurfacicTranslator.XCoord");
  const QORUnicodeString textY = CoordinateText(_YParm, "QORSurfacicTranslator.YCoord");
  const QORUnicodeString textZ = CoordinateText(_ZParm, "QORSurfacicTranslator.ZCoord");
  // The box spans the signed length: a negative length puts its far corner behind the origin.
  const QORMathPoint corner = CalcArrowHeadPosition();
  QOR3DRep* box = GetRep(1);
  BuildCoordinateBoxRep(_Origin, corner, textX, textY, textZ, _CoordinatesColor, DISTANCE_DEFAULT_THICKNESS,
                        DISTANCE_DEFAULT_LINESTYLE, box);
  SetRep(1, box);
}
