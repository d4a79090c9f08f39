#ifndef QORRulerEditors_h
#define QORRulerEditors_h

// Ruler editors drawn by the host beside a manipulator during a drag: an angle ruler (an arc with ticks in a
// plane) and a length ruler (a straight ruler along a direction), each showing the current value. Snapping to
// the ruler's ticks is a host setting, off by default; while it is on, _SnappingValue is the tick spacing
// (positive) and GetValue answers the value rounded to the nearest tick. While the value is held on a tick (by
// the snapping or by the parameter's step) the ruler marks that tick.
//
// The value tag is placed clear of what the user is looking at: its box lies wholly beyond the handle being dragged
// and the cursor, seen from the manipulator along the screen direction that leads away from it (PlaceTag).

#include "commands/QORCommand.h"
#include "math/QORMath.h"
#include "visu/QORViewer.h"
#include <vector>

class QOR_PLATFORM_EXPORT QORRulerSettings
{
public:
  static void SetSnapToTicks(unsigned char snap);
  static unsigned char GetSnapToTicks();
  static void SetAngleTick(double degrees); // default 5
  static double GetAngleTick();
  static void SetLengthTick(double units); // default 1 display unit
  static double GetLengthTick();
};

class QOR_PLATFORM_EXPORT QORRulerDecoratedEditor : public QORCommand, public QORViewerDecoration
{
  QOR_DECLARE_METACLASS(QORRulerDecoratedEditor)
public:
  // viewer null: the current viewer at Build. name may be null.
  QORRulerDecoratedEditor(QORCommand* father, const char* name, QORViewer* viewer);
  virtual ~QORRulerDecoratedEditor();

  void SetGlobalVisibility(const unsigned char& visible) { _Visible = visible; }
  unsigned char GetGlobalVisibility() const { return _Visible; }
  // Attaches the editor to its viewer; before Build nothing is drawn.
  long Build();
  long Refresh();
  void RequestDelayedDestruction() override;

  void SetValue(const double& value);
  // The value shown; while snapping holds, the value rounded to the nearest tick.
  long GetValue(double& value) const;
  unsigned char IsBuilt() const { return _Built; }
  // The frame the ruler's data are drawn in (the matrix its manipulator's handles are drawn through). Until one is
  // told, the frame is that of the 3D manipulator the ruler belongs to (its father's one being dragged, else the
  // first drawn), and the editor's model matrix where the father shows none. A non-finite matrix is ignored.
  void SetDrawFrame(const QOR4x4Matrix& frame);
  void ClearDrawFrame() { _HasFrame = 0; }
  int GetRefreshCount() const { return _RefreshCount; }
  // Told by the manipulator while its parameter's step rounds the value shown: the ruler marks the tick it holds.
  void SetHeldByStep(unsigned char held) { _HeldByStep = held ? 1 : 0; }
  // The value sits on a tick it was rounded to: by the snapping or by a step.
  unsigned char IsValueHeld() const { return _HeldByStep || _SnappingValue > 0.0; }

  // The tag's rule, in screen pixels (y downwards). anchor: where the tag is wanted; (awayX, awayY): the screen
  // direction leading away from the manipulator (a zero or non-finite one is taken as straight up); avoid: count
  // points (x, y pairs) the box must leave uncovered (non-finite ones are skipped). The box (width x height) starts
  // at the anchor, centred across the direction on it; while it would cover an avoided point or come within
  // clearance pixels of it, it moves along the direction until all of it lies beyond that point by the clearance.
  // Points out of its way do not move it. Answers its top-left corner.
  static void PlaceTag(double anchorX, double anchorY, double awayX, double awayY, double width, double height,
                       const double* avoid, int count, double clearance, double& left, double& top);

  // Set by the manipulators right after construction: the ruler follows the manipulator it decorates.
  unsigned char _FollowManipulator;
  // Above 0 while snapping holds: the tick spacing; GetValue then replaces the dragged value.
  double _SnappingValue;

protected:
  // The tick spacing in the unit of the value.
  virtual double GetTick() const = 0;
  // Built, visible and not ending: what is drawn.
  unsigned char IsShown() const;
  // Follows the host setting and the tick: the snapping value as the manipulators read it.
  void UpdateSnapping();
  QORViewer* _Viewer; // one reference held from construction or Build until the editor goes
  unsigned char _Visible, _Built;
  double _Value;
  int _RefreshCount;
  // Kept from one frame to the next: drawing a ruler allocates nothing once it has been drawn.
  std::vector<float> _Points;
  unsigned char _HasFrame;
  QOR4x4Matrix _Frame;
  unsigned char _HeldByStep;

  // Draws the value tag for the handle seen at the screen point handle (x, y), the tag wanted at anchor (x, y),
  // away from the manipulator along (awayX, awayY): clear of the handle, of the father's handle being dragged and
  // of the cursor.
  void DrawValueTag(QORRender& render, const double handle[2], const double anchor[2], double awayX, double awayY,
                    const QORUnicodeString& text) const;
};

class QOR_PLATFORM_EXPORT QORRulerDecoratedAngleEditor : public QORRulerDecoratedEditor
{
  QOR_DECLARE_METACLASS(QORRulerDecoratedAngleEditor)
public:
  QORRulerDecoratedAngleEditor(QORCommand* father, const char* name, QORViewer* viewer);
  // The ruler's plane: origin at the centre, first direction towards the zero mark.
  void SetDecoratorData(const QORMathPlane& plane);
  const QORMathPlane& GetPlane() const { return _Plane; }
  void DrawDecoration(QORRender& render) override;

protected:
  double GetTick() const override;

private:
  QORMathPlane _Plane;
};

class QOR_PLATFORM_EXPORT QORRulerDecoratedLengthEditor : public QORRulerDecoratedEditor
{
  QOR_DECLARE_METACLASS(QORRulerDecoratedLengthEditor)
public:
  QORRulerDecoratedLengthEditor(QORCommand* father, const char* name, QORViewer* viewer);
  // anchor: the ruler's zero; direction: where it grows; length: the value in display units.
  void SetDecoratorData(const QORMathPoint& anchor, const QORMathDirection& direction, double length);
  // Offset of the ruler beside the manipulated line, in screen units (millimetres).
  void SetRulerOffset(float offset)
  {
    if (std::isfinite(offset)) _RulerOffset = offset;
  }
  // Display units per model unit.
  void ForceModelToUnitConversionRatio(double ratio)
  {
    if (std::isfinite(ratio) && ratio > 0.0) _UnitRatio = ratio;
  }
  double GetUnitRatio() const { return _UnitRatio; }
  float GetRulerOffset() const { return _RulerOffset; }
  const QORMathPoint& GetAnchor() const { return _Anchor; }
  const QORMathDirection& GetDirection() const { return _Direction; }
  double GetLength() const { return _Length; }
  void DrawDecoration(QORRender& render) override;

protected:
  double GetTick() const override;

private:
  QORMathPoint _Anchor;
  QORMathDirection _Direction;
  double _Length;
  float _RulerOffset;
  double _UnitRatio;
};

#endif
