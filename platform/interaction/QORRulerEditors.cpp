#include "interaction/QORRulerEditors.h"
#include "visu/QORRender.h"
#include "session/QORSession.h"
#include "interaction/QOR3DManipulator.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <vector>

QOR_DEFINE_METACLASS(QORRulerDecoratedEditor, QORCommand, nullptr, QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORRulerDecoratedAngleEditor, QORRulerDecoratedEditor, nullptr, QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORRulerDecoratedLengthEditor, QORRulerDecoratedEditor, nullptr, QOR_HOST_LIBRARY)

namespace
{
struct Settings
{
  unsigned char Snap = 0;
  double AngleTick = 5.0;
  double LengthTick = 1.0;
};

Settings& TheSettings()
{
  static Settings settings;
  return settings;
}

// Ruler look: a dark blue line one pixel wide, a value tag in a pale box.
const unsigned int RulerRGBA = 0x1F4E8CFFu;
const unsigned int TagTextRGBA = 0x10203AFFu;
const unsigned int TagBoxRGBA = 0xF4F7FCE6u;
const unsigned int TagFrameRGBA = 0x1F4E8CFFu;
// The tick the value is held on: crimson (apart from the blue ruler and the orange of a dragged handle), thicker
// and longer than any tick, so that it reads at a glance.
const unsigned int HeldTickRGBA = 0xC8102EFFu;
// More ticks than this on one ruler are thinned by tens: a drag far out must not draw thousands of lines.
const int MaxTicks = 200;

QORGraphicAttributeSet RulerAttributes(int thickness, unsigned int rgba = RulerRGBA)
{
  // Colour 255 (the RGBA word), solid line style, thickness coded as (t - 9) mod 64.
  unsigned int thicknessField = static_cast<unsigned int>((thickness - 9 + 64) % 64);
  return QORGraphicAttributeSet((255u << 24) | (1u << 18) | (thicknessField << 12) | (4u << 8), rgba);
}

void DrawSegment(QORRender& render, const QORMathPoint& from, const QORMathPoint& to)
{
  QORMathPointf a(from), b(to);
  float line[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
  render.DrawLines(line, 2, 0, 0);
}

// The world point of the father's handle being dragged: its position follows the grabbed point.
unsigned char DraggedHandle(const QORCommand* father, QORMathPoint& point)
{
  if (!father || father->IsDestructionRequested()) return 0;
  for (int c = 1; c <= father->GetChildrenCount(); c++)
  {
    QORCommand* child = father->GetChild(c);
    if (!child || !child->IsAKindOf(QOR3DManipulator::MetaObject())) continue;
    const QOR3DManipulator* m = static_cast<QOR3DManipulator*>(child);
    if (!m->IsDragging()) continue;
    point = m->GetPosition().GetOrigin();
    return point.IsFinite();
  }
  return 0;
}

// Whether a point survives the narrowing to the render's single precision.
unsigned char FitsFloat(const QORMathPoint& p)
{
  const double limit = static_cast<double>(std::numeric_limits<float>::max());
  return p.IsFinite() && std::fabs(p.GetX()) <= limit && std::fabs(p.GetY()) <= limit && std::fabs(p.GetZ()) <= limit;
}

void AddPoint(std::vector<float>& points, const QORMathPoint& p)
{
  points.push_back(static_cast<float>(p.GetX()));
  points.push_back(static_cast<float>(p.GetY()));
  points.push_back(static_cast<float>(p.GetZ()));
}

// The frame the father's handles are drawn in, from the 3D manipulator the ruler belongs to: the one being
// dragged, else the first of the father's that is drawn. The manipulators give the rulers their data in their own
// coordinates, which are those of their representations: a manipulator that put the editor's model matrix on its
// bag gets a ruler through that matrix, one that did not (its handles placed in world space) gets a ruler in
// world space.
unsigned char FatherDrawMatrix(const QORCommand* father, const QORViewer* viewer, QOR4x4Matrix& matrix)
{
  if (!father || father->IsDestructionRequested()) return 0;
  for (int pass = 0; pass < 2; pass++)
    for (int c = 1; c <= father->GetChildrenCount(); c++)
    {
      QORCommand* child = father->GetChild(c);
      if (!child || !child->IsAKindOf(QOR3DManipulator::MetaObject())) continue;
      const QOR3DManipulator* m = static_cast<QOR3DManipulator*>(child);
      if (pass == 0 && !m->IsDragging()) continue;
      if (m->GetDrawFrame(viewer, matrix) == S_OK) return 1;
    }
  return 0;
}

// A father that shows no 3D manipulator tells nothing: the editor's model matrix stands, the one a manipulator
// that takes it puts on its bag.
QOR4x4Matrix EditorDrawMatrix()
{
  QORFrmEditor* editor = QORFrmEditor::GetCurrentEditor();
  if (!editor) return QOR4x4Matrix();
  QORMathTransformation m = editor->GetModelMatrix();
  if (m.IsIdentity()) return QOR4x4Matrix();
  double c[12];
  m.GetCoef(c, 12);
  return QOR4x4Matrix(QORMathVectorf(QORMathVector(c[0], c[1], c[2])), QORMathVectorf(QORMathVector(c[3], c[4], c[5])),
                      QORMathVectorf(QORMathVector(c[6], c[7], c[8])),
                      QORMathVectorf(QORMathVector(c[9], c[10], c[11])));
}

// Draws the ruler's data through the matrix its father's handles are drawn through.
class RulerMatrixScope
{
public:
  RulerMatrixScope(QORRender& render, const QOR4x4Matrix* told, const QORCommand* father, const QORViewer* viewer)
    : _Render(render), _Pushed(0)
  {
    QOR4x4Matrix m;
    if (told) m = *told;
    else if (!FatherDrawMatrix(father, viewer, m)) m = EditorDrawMatrix();
    if (m.IsIdentity()) return;
    _Render.PushMatrix(m);
    _Pushed = 1;
  }
  ~RulerMatrixScope()
  {
    if (_Pushed) _Render.PopMatrix();
  }
  RulerMatrixScope(const RulerMatrixScope&) = delete;
  RulerMatrixScope& operator=(const RulerMatrixScope&) = delete;

private:
  QORRender& _Render;
  unsigned char _Pushed;
};

QORUnicodeString FormatValue(double value, const char* unit)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%s", value, unit);
  return QORUnicodeString(text);
}

// A unit vector across the sight from d, for rulers drawn beside a line. d and the answer are in the coordinates
// being drawn, the sight in the camera's: the side is found in world space and brought back, so that a matrix
// that turns the manipulator does not turn the ruler into the line of sight.
unsigned char ScreenSide(const QORRender& render, const QORMathVector& d, QORMathVector& side)
{
  const QOR4x4Matrix& toWorld = render.GetModelMatrix();
  QORMathTransformation toLocal;
  unsigned char invertible = 1;
  if (!toWorld.IsIdentity()) toLocal = toWorld.ToTransformation().Inverse(&invertible);
  if (!invertible) return 0;
  QOR3DViewpoint* viewpoint = render.GetViewpoint();
  QORMathVector sight = viewpoint ? viewpoint->GetSightDirection().ToDouble() : QORMathVector(0, 0, -1);
  side = toWorld.Apply(d) ^ sight;
  // Seen end-on: beside it on screen is the up direction.
  if (side.Normalize() != S_OK) side = viewpoint ? viewpoint->GetUpDirection().ToDouble() : QORMathVector(0, 1, 0);
  side = toLocal * side;
  return side.Normalize() == S_OK;
}
} // namespace

// --- settings ---

void QORRulerSettings::SetSnapToTicks(unsigned char snap) { TheSettings().Snap = snap ? 1 : 0; }
unsigned char QORRulerSettings::GetSnapToTicks() { return TheSettings().Snap; }
void QORRulerSettings::SetAngleTick(double degrees)
{
  if (std::isfinite(degrees) && degrees > 0.0) TheSettings().AngleTick = degrees;
}
double QORRulerSettings::GetAngleTick() { return TheSettings().AngleTick; }
void QORRulerSettings::SetLengthTick(double units)
{
  if (std::isfinite(units) && units > 0.0) TheSettings().LengthTick = units;
}
double QORRulerSettings::GetLengthTick() { return TheSettings().LengthTick; }

// --- common editor ---

QORRulerDecoratedEditor::QORRulerDecoratedEditor(QORCommand* father, const char* name, QORViewer* viewer)
  : QORCommand(father, QORString(name)),
    _FollowManipulator(0),
    _SnappingValue(0.0),
    _Viewer(viewer),
    _Visible(1),
    _Built(0),
    _Value(0.0),
    _RefreshCount(0),
    _HasFrame(0),
    _HeldByStep(0)
{
  // Held until the editor goes, so that a decoration never outlives the viewer that draws it.
  if (_Viewer) _Viewer->AddRef();
}

QORRulerDecoratedEditor::~QORRulerDecoratedEditor()
{
  if (_Viewer)
  {
    if (_Built) _Viewer->RemoveDecoration(this);
    _Viewer->Release();
  }
}

long QORRulerDecoratedEditor::Build()
{
  if (IsDestructionRequested()) return E_FAIL;
  if (_Built) return S_OK;
  if (!_Viewer)
  {
    _Viewer = QORViewer::GetCurrentViewer();
    if (!_Viewer) return E_FAIL;
    _Viewer->AddRef();
  }
  _Viewer->AddDecoration(this);
  _Built = 1;
  UpdateSnapping();
  return S_OK;
}

long QORRulerDecoratedEditor::Refresh()
{
  UpdateSnapping();
  _RefreshCount++;
  return _Built ? S_OK : E_FAIL;
}

void QORRulerDecoratedEditor::RequestDelayedDestruction()
{
  if (IsDestructionRequested()) return;
  // Off the screen at once; the object itself goes at the next idle point.
  if (_Built && _Viewer) _Viewer->RemoveDecoration(this);
  _Built = 0;
  _Visible = 0;
  QORCommand::RequestDelayedDestruction();
}

void QORRulerDecoratedEditor::SetValue(const double& value)
{
  if (std::isfinite(value)) _Value = value;
  UpdateSnapping();
}

long QORRulerDecoratedEditor::GetValue(double& value) const
{
  if (_SnappingValue > 0.0 && std::isfinite(_SnappingValue))
  {
    double snapped = std::round(_Value / _SnappingValue) * _SnappingValue;
    // Rounding a value far beyond the ticks' range must not trade it for an infinity.
    value = std::isfinite(snapped) ? snapped : _Value;
    return S_OK;
  }
  value = _Value;
  return S_OK;
}

void QORRulerDecoratedEditor::UpdateSnapping()
{
  double tick = GetTick();
  _SnappingValue = (QORRulerSettings::GetSnapToTicks() && std::isfinite(tick) && tick > 0.0) ? tick : 0.0;
}

void QORRulerDecoratedEditor::PlaceTag(double anchorX, double anchorY, double awayX, double awayY, double width,
                                       double height, const double* avoid, int count, double clearance, double& left,
                                       double& top)
{
  if (!std::isfinite(anchorX) || !std::isfinite(anchorY)) anchorX = anchorY = 0.0;
  double n = std::hypot(awayX, awayY);
  if (!(n > 1e-9) || !std::isfinite(n))
  {
    awayX = 0.0;
    awayY = -1.0;
  }
  else
  {
    awayX /= n;
    awayY /= n;
  }
  if (!(width >= 0.0) || !std::isfinite(width)) width = 0.0;
  if (!(height >= 0.0) || !std::isfinite(height)) height = 0.0;
  if (!(clearance >= 0.0) || !std::isfinite(clearance)) clearance = 0.0;
  // Along the direction every point of the box lies at least at nearest, which starts at the anchor. A point the
  // box would cover (or come within the clearance of) pushes nearest past it by the clearance; a point out of the
  // box's way, a cursor far off say, leaves the box where it is. nearest only grows, so a point passed stays
  // passed, and count + 1 passes are enough.
  const double anchorAlong = anchorX * awayX + anchorY * awayY;
  // Half the box's extent along the direction, from its centre.
  const double half = 0.5 * (width * std::fabs(awayX) + height * std::fabs(awayY));
  double nearest = anchorAlong;
  for (int pass = 0; pass <= count; pass++)
  {
    const double shift = nearest - anchorAlong + half;
    left = anchorX + awayX * shift - 0.5 * width;
    top = anchorY + awayY * shift - 0.5 * height;
    unsigned char pushed = 0;
    for (int i = 0; avoid && i < count; i++)
    {
      const double x = avoid[2 * i], y = avoid[2 * i + 1];
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      if (x < left - clearance || x > left + width + clearance || y < top - clearance || y > top + height + clearance)
        continue;
      const double past = x * awayX + y * awayY + clearance;
      if (past > nearest)
      {
        nearest = past;
        pushed = 1;
      }
    }
    if (!pushed) return;
  }
  const double shift = nearest - anchorAlong + half;
  left = anchorX + awayX * shift - 0.5 * width;
  top = anchorY + awayY * shift - 0.5 * height;
}

void QORRulerDecoratedEditor::DrawValueTag(QORRender& render, const double handle[2], const double anchor[2],
                                           double awayX, double awayY, const QORUnicodeString& text) const
{
  // The box's margins follow the display scale factor like its text (which the render's font already does).
  const float s = render.GetDisplayScaleFactor();
  float width = 0.f, height = 0.f, third = 0.f;
  QORCharacterFont fallback(13.f * s);
  QORCharacterFont* font = render.GetFont();
  (font ? font : &fallback)->GetStringSize(text, width, height, third, 0);
  if (!(height > 0.f)) height = 13.f * s;
  const float marginX = 3.f * s, marginY = 2.f * s;
  const float boxWidth = width + 2.f * marginX, boxHeight = height + 2.f * marginY;

  // What the user looks at while dragging: the handle as the ruler sees it, the handle being dragged and the cursor.
  double avoid[6] = {handle[0], handle[1], 0.0, 0.0, 0.0, 0.0};
  int count = 1;
  QORMathPoint grabbed;
  double x = 0.0, y = 0.0, depth = 0.0;
  QOR3DViewpoint* viewpoint = render.GetViewpoint();
  if (viewpoint && DraggedHandle(GetFather(), grabbed) &&
      viewpoint->Project(grabbed, render.GetWidth(), render.GetHeight(), x, y, depth) == S_OK)
  {
    avoid[2 * count] = x;
    avoid[2 * count + 1] = y;
    count++;
  }
  float mx = 0.f, my = 0.f;
  if (_Viewer && _Viewer->GetVizViewer() && _Viewer->GetVizViewer()->GetMousePosition(mx, my))
  {
    avoid[2 * count] = mx;
    avoid[2 * count + 1] = my;
    count++;
  }
  // Three millimetres: a handle's head is drawn a few millimetres across around its point.
  const double clearance = 3.0 / render.GetMillimetresPerPixel();
  double left = 0.0, top = 0.0;
  PlaceTag(anchor[0], anchor[1], awayX, awayY, boxWidth, boxHeight, avoid, count, clearance, left, top);
  // A handle far beyond the window (a huge value seen in perspective) puts the tag where no pixel is: not drawn.
  const double limit = 1e7;
  if (!(std::fabs(left) < limit) || !(std::fabs(top) < limit)) return;
  const float fx = static_cast<float>(left), fy = static_cast<float>(top);
  render.DrawScreenRectangle(fx, fy, boxWidth, boxHeight, TagBoxRGBA, 1);
  render.DrawScreenRectangle(fx, fy, boxWidth, boxHeight, TagFrameRGBA, 0);
  render.DrawScreenText(fx + marginX, fy + marginY, text, TagTextRGBA);
}

unsigned char QORRulerDecoratedEditor::IsShown() const { return _Built && _Visible && !IsDestructionRequested(); }

// --- angle ruler ---

QORRulerDecoratedAngleEditor::QORRulerDecoratedAngleEditor(QORCommand* father, const char* name, QORViewer* viewer)
  : QORRulerDecoratedEditor(father, name, viewer)
{
}

void QORRulerDecoratedAngleEditor::SetDecoratorData(const QORMathPlane& plane)
{
  if (plane.GetOrigin().IsFinite() && plane.GetFirstDirection().IsFinite() && plane.GetSecondDirection().IsFinite())
    _Plane = plane;
}

double QORRulerDecoratedAngleEditor::GetTick() const { return QORRulerSettings::GetAngleTick(); }

void QORRulerDecoratedAngleEditor::DrawDecoration(QORRender& render)
{
  if (!IsShown() || render.IsPicking()) return;
  QORMathVector u = _Plane.GetFirstDirection(), w = _Plane.GetSecondDirection();
  double radius = u.Norm();
  // Drawn in the plane U, W (W turned towards the positive angles); a plane without two directions has no arc.
  if (!(radius > 0.0) || !std::isfinite(radius) || u.Normalize() != S_OK) return;
  w = w - u * (w * u);
  if (w.Normalize() != S_OK) return;
  const QORMathPoint& center = _Plane.GetOrigin();

  RulerMatrixScope matrix(render, _HasFrame ? &_Frame : nullptr, GetFather(), _Viewer);
  double mm = render.GetMMFromModelRatio(QORMathPointf(center + u * radius));
  if (!(mm > 0.0) || !std::isfinite(mm)) return;
  // Just outside the manipulator's arc, so that the ruler never hides the handle.
  double r = radius + 3.0 * mm;
  double value = 0.0;
  GetValue(value);
  double tick = GetTick();

  auto at = [&](double degrees, double rr) {
    double a = degrees * QORDegreeToRadian;
    return center + u * (rr * std::cos(a)) + w * (rr * std::sin(a));
  };

  render.SetCurrentAttribute(RulerAttributes(1));
  // A full ring of ticks, every third one longer.
  std::vector<float>& ticks = _Points;
  ticks.clear();
  double step = tick;
  while (360.0 / step > MaxTicks) step *= 10.0;
  int count = static_cast<int>(360.0 / step);
  for (int i = 0; i < count; i++)
  {
    double len = (i % 3 == 0) ? 2.5 * mm : 1.2 * mm;
    AddPoint(ticks, at(i * step, r));
    AddPoint(ticks, at(i * step, r + len));
  }
  for (size_t i = 0; i + 6 <= ticks.size(); i += 6) render.DrawLines(&ticks[i], 2, 0, 0);

  // The swept arc from the zero mark to the value, drawn thicker.
  int segments = static_cast<int>(std::fabs(value) / 3.0) + 2;
  std::vector<float>& arc = _Points;
  arc.clear();
  for (int i = 0; i <= segments; i++) AddPoint(arc, at(value * i / segments, r));
  render.SetCurrentAttribute(RulerAttributes(2));
  render.DrawPolyline(arc.data(), segments + 1, 0);

  if (IsValueHeld())
  {
    render.SetCurrentAttribute(RulerAttributes(3, HeldTickRGBA));
    DrawSegment(render, at(value, r - 1.0 * mm), at(value, r + 4.0 * mm));
  }

  // The tag sits outwards from the handle: on the value's radius while following the manipulator, else at zero.
  const double tagAngle = _FollowManipulator ? value : 0.0;
  double handle[2], anchor[2], centre[2], depth;
  if (render.ToScreen(QORMathPointf(at(tagAngle, radius)), handle[0], handle[1], depth) != S_OK) return;
  if (render.ToScreen(QORMathPointf(at(tagAngle, r + 4.0 * mm)), anchor[0], anchor[1], depth) != S_OK) return;
  double awayX = anchor[0] - handle[0], awayY = anchor[1] - handle[1];
  // Seen edge-on the radius is a dot on screen: away from the centre then (and straight up when that is a dot too).
  if (std::hypot(awayX, awayY) < 0.5 && render.ToScreen(QORMathPointf(center), centre[0], centre[1], depth) == S_OK)
  {
    awayX = handle[0] - centre[0];
    awayY = handle[1] - centre[1];
  }
  DrawValueTag(render, handle, anchor, awayX, awayY, FormatValue(value, "\xC2\xB0"));
}

// --- length ruler ---

QORRulerDecoratedLengthEditor::QORRulerDecoratedLengthEditor(QORCommand* father, const char* name, QORViewer* viewer)
  : QORRulerDecoratedEditor(father, name, viewer),
    _Anchor(),
    _Direction(),
    _Length(0.0),
    _RulerOffset(10.f),
    _UnitRatio(1.0)
{
}

void QORRulerDecoratedLengthEditor::SetDecoratorData(const QORMathPoint& anchor, const QORMathDirection& direction,
                                                     double length)
{
  if (!anchor.IsFinite() || !direction.IsFinite() || !std::isfinite(length)) return;
  _Anchor = anchor;
  _Direction = direction;
  _Length = length;
  // The ruler's length is its value: the translator reads the ruler's answer back from here.
  SetValue(length);
}

double QORRulerDecoratedLengthEditor::GetTick() const
{
  // Ticks are whole display units; the value is held in model units as drawn.
  return QORRulerSettings::GetLengthTick() / _UnitRatio;
}

void QORRulerDecoratedLengthEditor::DrawDecoration(QORRender& render)
{
  if (!IsShown() || render.IsPicking()) return;
  RulerMatrixScope matrix(render, _HasFrame ? &_Frame : nullptr, GetFather(), _Viewer);
  double mm = render.GetMMFromModelRatio(QORMathPointf(_Anchor));
  if (!(mm > 0.0) || !std::isfinite(mm)) return;
  QORMathVector side;
  if (!ScreenSide(render, _Direction, side)) return;
  double value = 0.0;
  GetValue(value);
  const QORMathPoint start = _Anchor + side * (static_cast<double>(_RulerOffset) * mm);
  const QORMathPoint end = start + _Direction * value;
  // A value beyond single precision has no drawable ruler: drawing it would hand infinities to the render. The
  // tag's point lies a few millimetres past the end, so the end is checked with that margin.
  if (!FitsFloat(start) || !FitsFloat(end + side * (4.0 * mm)) || !FitsFloat(end - side * (1.0 * mm))) return;

  render.SetCurrentAttribute(RulerAttributes(2));
  float line[6];
  QORMathPointf s(start), e(end);
  line[0] = s.x;
  line[1] = s.y;
  line[2] = s.z;
  line[3] = e.x;
  line[4] = e.y;
  line[5] = e.z;
  render.DrawLines(line, 2, 0, 0);

  double tick = GetTick();
  if (std::isfinite(tick) && tick > 0.0)
  {
    double step = tick;
    while (std::fabs(value) / step > MaxTicks) step *= 10.0;
    int count = static_cast<int>(std::fabs(value) / step);
    double sign = value < 0.0 ? -1.0 : 1.0;
    render.SetCurrentAttribute(RulerAttributes(1));
    for (int i = 0; i <= count; i++)
    {
      QORMathPoint p = start + _Direction * (sign * step * i);
      double len = (i % 5 == 0) ? 2.5 * mm : 1.2 * mm;
      QORMathPointf a(p), b(p + side * len);
      float t[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
      render.DrawLines(t, 2, 0, 0);
    }
  }

  if (IsValueHeld())
  {
    const QORMathPoint held = start + _Direction * value;
    render.SetCurrentAttribute(RulerAttributes(3, HeldTickRGBA));
    DrawSegment(render, held - side * (1.0 * mm), held + side * (4.0 * mm));
  }

  // The tag sits beside the ruler on the side away from the line: at the value's end while following the
  // manipulator (the handle there is the arrow's head), else at the zero.
  const double tagValue = _FollowManipulator ? value : 0.0;
  double handle[2], anchor[2], depth;
  if (render.ToScreen(QORMathPointf(_Anchor + _Direction * tagValue), handle[0], handle[1], depth) != S_OK) return;
  const QORMathPoint tagPoint = _FollowManipulator ? end + side * (3.0 * mm) : start;
  if (render.ToScreen(QORMathPointf(tagPoint), anchor[0], anchor[1], depth) != S_OK) return;
  DrawValueTag(render, handle, anchor, anchor[0] - handle[0], anchor[1] - handle[1],
               FormatValue(value * _UnitRatio, " mm"));
}

void QORRulerDecoratedEditor::SetDrawFrame(const QOR4x4Matrix& frame)
{
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      if (!std::isfinite(frame.Get(r, c))) return;
  _Frame = frame;
  _HasFrame = 1;
}
