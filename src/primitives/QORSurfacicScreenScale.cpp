#include "primitives/QORSurfacicScreenScale.h"

#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "session/QORSession.h"
#include "visu/QORGraphics.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// The viewer whose support and main viewpoint turn millimetres into model lengths: the current window's, else the
// session's current one.
const QORViewer* ScreenRatioViewer()
{
  QORViewer* viewer = QORFrmLayout::GetCurrentWindowViewer();
  return viewer ? viewer : QORViewer::GetCurrentViewer();
}

// A stretch ratio the corrections can divide by; anything else means that there is nothing to correct.
bool UsableStretch(const QOR3DViewpoint* viewpoint, double& k)
{
  if (!viewpoint) return false;
  k = viewpoint->StretchRatio();
  return k != 1.0 && std::isfinite(k) && k > 0.0;
}

// up = true divides the up component, else the right component.
void Unstretch(const QOR3DViewpoint* viewpoint, QORMathVector& v, bool up)
{
  double k = 1.0;
  if (!UsableStretch(viewpoint, k)) return;
  const QORMathVector S = viewpoint->GetSightDirection().ToDouble();
  const QORMathVector Y = viewpoint->GetUpDirection().ToDouble();
  const QORMathVector X = viewpoint->GetRightDirection().ToDouble();
  double vs = v * S, vy = v * Y, vx = v * X;
  if (up) vy /= k;
  else vx /= k;
  v = S * vs + Y * vy + X * vx;
}

// The screen ratio of viewer's main viewpoint on viewer's support, as ComputeScreenRatio answers it. It changes only
// with that viewpoint (its generation) and the support's size and density; a draw asks for it once per primitive,
// so the last answer is kept. Drawing, like the other kept geometry of the primitives, runs on one thread.
double ViewerScreenRatio(const QORViewer& viewer, const QOR3DViewpoint& viewpoint)
{
  struct Kept
  {
    const QOR3DViewpoint* Viewpoint = nullptr;
    unsigned long long Generation = 0;
    int Width = 0, Height = 0;
    float Dpi = 0.f, Aspect = 0.f;
    double Ratio = 0.0;
  };
  static Kept kept;
  const QORSupport& support = viewer.GetSupport();
  if (kept.Viewpoint == &viewpoint && kept.Generation == viewpoint.GetGeneration() &&
      kept.Width == support.GetWidth() && kept.Height == support.GetHeight() && kept.Dpi == support.GetDotsPerInch() &&
      kept.Aspect == support.GetPixelAspect())
    return kept.Ratio;
  kept.Viewpoint = nullptr;
  const double ratio = viewpoint.ComputeScreenRatio(support.GetWidth(), support.GetHeight(),
                                                    viewer.GetMMInSupportUnit(), support.GetPixelAspect());
  kept = Kept{&viewpoint,
              viewpoint.GetGeneration(),
              support.GetWidth(),
              support.GetHeight(),
              support.GetDotsPerInch(),
              support.GetPixelAspect(),
              ratio};
  return ratio;
}

// The last answer while a QORSurfacicScreenScaleKept lives (Depth of them alive).
struct KeptScale
{
  int Depth = 0;
  unsigned char Known = 0;
  const QOR3DViewpoint* Viewpoint = nullptr;
  unsigned long long Generation = 0;
  const QOR4x4Matrix* Model = nullptr;
  double Point[3] = {};
  double Scale = 1.0;
};

KeptScale& TheKeptScale()
{
  static KeptScale kept;
  return kept;
}

double ComputeScreenScale(const QOR3DViewpoint* viewpoint, const QORMathPoint& p, const QOR4x4Matrix* model);

bool UnitF(float& x, float& y, float& z)
{
  float n = std::sqrt(x * x + y * y + z * z);
  if (!(n > 0.f) || !std::isfinite(n)) return false;
  x /= n;
  y /= n;
  z /= n;
  return true;
}
} // namespace

double GetScreenScale(const QOR3DViewpoint* viewpoint, const QORMathPoint& p)
{
  return GetScreenScale(viewpoint, p, nullptr);
}

QORSurfacicScreenScaleKept::QORSurfacicScreenScaleKept()
{
  KeptScale& kept = TheKeptScale();
  ++kept.Depth;
  kept.Known = 0;
}

QORSurfacicScreenScaleKept::~QORSurfacicScreenScaleKept()
{
  KeptScale& kept = TheKeptScale();
  --kept.Depth;
  kept.Known = 0;
}

double GetScreenScale(const QOR3DViewpoint* viewpoint, const QORMathPoint& p, const QOR4x4Matrix* model)
{
  KeptScale& kept = TheKeptScale();
  if (kept.Depth <= 0) return ComputeScreenScale(viewpoint, p, model);
  const double point[3] = {p.GetX(), p.GetY(), p.GetZ()};
  const unsigned long long generation = viewpoint ? viewpoint->GetGeneration() : 0;
  if (kept.Known && kept.Viewpoint == viewpoint && kept.Generation == generation && kept.Model == model &&
      QORSurfacicSameBits(kept.Point, point, 3))
    return kept.Scale;
  kept.Known = 0;
  const double scale = ComputeScreenScale(viewpoint, p, model);
  kept.Viewpoint = viewpoint;
  kept.Generation = generation;
  kept.Model = model;
  std::copy(point, point + 3, kept.Point);
  kept.Scale = scale;
  kept.Known = 1;
  return scale;
}

namespace
{
double ComputeScreenScale(const QOR3DViewpoint* viewpoint, const QORMathPoint& p, const QOR4x4Matrix* model)
{
  // The depth the screen ratio is taken at: the distance of p as drawn (through model) along the sight in
  // perspective (a point behind the eye counts by its distance), the view's scaling in a parallel projection, 1 for
  // a viewpoint that is not active. A depth of exactly 0 (p in the eye's plane) leaves the scale at 1, times the
  // display scale factor.
  double depth = 1.0;
  double s = 1.0;
  // A length in p's coordinates looks `scaling` times as long once drawn.
  double scaling = 1.0;
  if (model)
  {
    scaling = model->GetScaling();
    if (!(scaling > 0.0) || !std::isfinite(scaling)) scaling = 1.0;
  }
  if (viewpoint)
  {
    if (viewpoint->IsActive())
    {
      if (viewpoint->GetProjectionType() == QOR3DViewpoint::Perspective)
      {
        const QORMathPoint drawn = model ? model->Apply(p) : p;
        depth = (drawn - viewpoint->GetEyePoint().ToDouble()) * viewpoint->GetSightDirection().ToDouble();
      }
      else depth = static_cast<double>(viewpoint->GetMatrix().GetScaling()) * viewpoint->GetProjectionFactor();
    }
    // The ratio is the current window's viewer's (else the current viewer's), through its main viewpoint and its
    // support. Without such a viewer the given viewpoint on a default support stands in, so that the answer stays
    // a length and not a guess of 1.
    double ratio;
    const QORViewer* viewer = ScreenRatioViewer();
    const QOR3DViewpoint* ratioViewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
    if (viewer && ratioViewpoint) ratio = ViewerScreenRatio(*viewer, *ratioViewpoint);
    else
    {
      const QORSupport support;
      ratio =
        viewpoint->ComputeScreenRatio(support.GetWidth(), support.GetHeight(),
                                      static_cast<float>(25.4 / support.GetDotsPerInch()), support.GetPixelAspect());
    }
    // A division by 1 changes nothing, to the bit: it is skipped for a point drawn without a scaling matrix.
    if (depth != 0.0) s = scaling == 1.0 ? std::fabs(depth) * ratio : std::fabs(depth) * ratio / scaling;
  }
  const QORViewer* current = QORViewer::GetCurrentViewer();
  double result = current ? current->GetSupport().GetDisplayScaleFactor() * s : s;
  // Whatever is not a finite positive length (a broken camera, a ratio or a display scale factor of 0) gives 1,
  // so that no primitive is sized with NaN or nothing.
  if (!std::isfinite(result) || !(result > 0.0)) result = 1.0;
  return result;
}
} // namespace

double GetStretchFactor(const QOR3DViewpoint* viewpoint, const QORMathVector& v)
{
  double k = 1.0;
  if (!UsableStretch(viewpoint, k)) return 1.0;
  const double a = v * viewpoint->GetUpDirection().ToDouble();
  const double b = v * viewpoint->GetSightDirection().ToDouble();
  const double c = (v * viewpoint->GetRightDirection().ToDouble()) / k;
  const double L = k * std::sqrt(a * a + c * c + b * b);
  if (!(L > 0.0) || !std::isfinite(L)) return 1.0;
  const double f = v.Norm() / L;
  return (std::isfinite(f) && f > QORGetDefaultTolerance().GetEpsgForLengthTest()) ? f : 1.0;
}

void UnstretchUp(const QOR3DViewpoint* viewpoint, QORMathVector& v) { Unstretch(viewpoint, v, true); }

void UnstretchRight(const QOR3DViewpoint* viewpoint, QORMathVector& v) { Unstretch(viewpoint, v, false); }

namespace
{
const int ConeFans[36] = {0,  3,   6,   9,  12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51,
                          54, 105, 102, 99, 96, 93, 90, 87, 84, 81, 78, 75, 72, 69, 66, 63, 60, 57};
const int ConeFanSizes[2] = {18, 18};

// The cone's vertices and normals into the caller's arrays of 108 floats each; E_FAIL when it cannot be built.
long FillArrowHeadCone(const QORMathPointf& a, const QORMathPointf& b, float r, const QOR3DViewpoint* viewpoint,
                       float* vertices, float* normals)
{
  if (!std::isfinite(r)) return E_FAIL;
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  if (!UnitF(dx, dy, dz)) return E_FAIL;

  QORMathVector axisD(dx, dy, dz);
  UnstretchRight(viewpoint, axisD);
  if (axisD.Normalize() != S_OK) return E_FAIL;
  const QORMathVectorf ax(axisD);

  QORMathVector u(1, 0, 0), w(0, 1, 0);
  if (ax.x == 0.f && ax.y == 0.f)
  {
    if (ax.z != 0.f)
    {
      w = QORMathVector(ax.x, ax.y, ax.z) ^ u;
      w.Normalize();
    }
  }
  else
  {
    u = QORMathVector(-ax.y, ax.x, 0.0);
    u.Normalize();
    w = QORMathVector(ax.x, ax.y, ax.z) ^ u;
    w.Normalize();
  }
  const QORMathVectorf uf(u), wf(w);

  auto setVertex = [&](int index, float x, float y, float z, float nx, float ny, float nz) {
    vertices[3 * index] = x;
    vertices[3 * index + 1] = y;
    vertices[3 * index + 2] = z;
    normals[3 * index] = nx;
    normals[3 * index + 1] = ny;
    normals[3 * index + 2] = nz;
  };
  setVertex(0, a.x, a.y, a.z, dx, dy, dz);
  setVertex(18, b.x, b.y, b.z, -dx, -dy, -dz);

  // The ring's angles are the same for every cone: their cosines and sines are taken once.
  struct Ring
  {
    float Cos[17], Sin[17];
    Ring()
    {
      const float pi = static_cast<float>(QORPI);
      for (int i = 0; i <= 16; ++i)
      {
        const float x = 2.f * static_cast<float>(i) * pi * 0.0625f + pi * 0.25f;
        Cos[i] = std::cos(x);
        Sin[i] = std::sin(x);
      }
    }
  };
  static const Ring ring;
  for (int i = 0; i <= 16; ++i)
  {
    const float rc = r * ring.Cos[i], rs = r * ring.Sin[i];
    QORMathVector c(uf.x * rc, uf.y * rc, uf.z * rc);
    QORMathVector e(wf.x * rs, wf.y * rs, wf.z * rs);
    UnstretchUp(viewpoint, c);
    UnstretchUp(viewpoint, e);
    const QORMathVectorf cf(c), ef(e);
    const float px = a.x + cf.x + ef.x, py = a.y + cf.y + ef.y, pz = a.z + cf.z + ef.z;

    setVertex(1 + i, px, py, pz, dx, dy, dz);

    // Side normal from the ring tangent about the model Z axis; where that tangent vanishes (an axis across Z
    // meets a ring point straight above or below the base centre) the tangent about the cone axis stands in.
    float sx = px - b.x, sy = py - b.y, sz = pz - b.z;
    UnitF(sx, sy, sz);
    const float ox = px - a.x, oy = py - a.y, oz = pz - a.z;
    float tx = -oy, ty = ox, tz = 0.f;
    float nx = ty * sz - tz * sy, ny = tz * sx - tx * sz, nz = tx * sy - ty * sx;
    if (!UnitF(nx, ny, nz))
    {
      tx = ax.y * oz - ax.z * oy;
      ty = ax.z * ox - ax.x * oz;
      tz = ax.x * oy - ax.y * ox;
      nx = ty * sz - tz * sy;
      ny = tz * sx - tx * sz;
      nz = tx * sy - ty * sx;
      if (!UnitF(nx, ny, nz))
      {
        nx = -dx;
        ny = -dy;
        nz = -dz;
      }
    }
    setVertex(19 + i, px, py, pz, nx, ny, nz);
  }
  return S_OK;
}
} // namespace

QOR3DFaceGP* BuildArrowHeadCone(const QORMathPointf& a, const QORMathPointf& b, float r,
                                const QOR3DViewpoint* viewpoint)
{
  float vertices[108];
  float normals[108];
  if (FillArrowHeadCone(a, b, r, viewpoint, vertices, normals) != S_OK) return nullptr;
  return new QOR3DFaceGP(vertices, 108, normals, 108, nullptr, 0, nullptr, 0, nullptr, ConeFans, 2, ConeFanSizes,
                         nullptr, 3, 21, nullptr, nullptr);
}

QORSurfacicArrowHeadCone::QORSurfacicArrowHeadCone()
  : QOR3DFaceGP(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, ConeFans, 2, ConeFanSizes, nullptr, 3, 21,
                nullptr, nullptr)
{
  _Vertices.assign(108, 0.f);
  _Normals.assign(108, 0.f);
}

long QORSurfacicArrowHeadCone::Set(const QORMathPointf& a, const QORMathPointf& b, float r,
                                   const QOR3DViewpoint* viewpoint)
{
  // What the cone is built from: its ends, its radius, and the view's directions and stretch for the corrections.
  float key[18] = {a.x, a.y, a.z, b.x, b.y, b.z, r};
  if (viewpoint)
  {
    const QORMathDirectionf s = viewpoint->GetSightDirection(), u = viewpoint->GetUpDirection(),
                            x = viewpoint->GetRightDirection();
    const float view[11] = {s.x, s.y, s.z, u.x, u.y, u.z, x.x, x.y, x.z, viewpoint->StretchRatio(), 1.f};
    std::copy(view, view + 11, key + 7);
  }
  // Bit for bit, so that a NaN never matches and a changed sign of zero builds anew.
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the object representation is what is compared
  if (!_KeyKnown || _KeyViewpoint != viewpoint || std::memcmp(_Key, key, sizeof key) != 0)
  {
    // A cone that cannot be built fails before it writes anything: the previous one stays in the arrays.
    _KeyKnown = 0;
    _KeyResult = FillArrowHeadCone(a, b, r, viewpoint, _Vertices.data(), _Normals.data());
    std::copy(key, key + 18, _Key);
    _KeyViewpoint = viewpoint;
    _KeyKnown = 1;
  }
  return _KeyResult == S_OK ? S_OK : E_FAIL;
}

namespace
{
const int QuadTriangles[6] = {0, 3, 6, 0, 6, 9};
const int QuadStrip[4] = {0, 3, 6, 9};
const int QuadStripSizes[1] = {4};
const float NoCorners[12] = {};
} // namespace

QORSurfacicPickQuad::QORSurfacicPickQuad(const float normal[3], unsigned char asTriangles)
  : QOR3DPlanarFaceGP(NoCorners, 12, normal, asTriangles ? QuadTriangles : nullptr, asTriangles ? 2 : 0,
                      asTriangles ? nullptr : QuadStrip, asTriangles ? 0 : 1, asTriangles ? nullptr : QuadStripSizes,
                      nullptr, 0, nullptr, nullptr, 3, 21)
{
}

void QORSurfacicPickQuad::SetCorners(const float corners[12]) { std::copy(corners, corners + 12, _Vertices.begin()); }

QOR3DPlanarFaceGP& QORSurfacicPickSquare(const float corners[12])
{
  static const float normal[3] = {1.f, 0.f, 0.f};
  static QORSurfacicPickQuad square(normal, 1);
  square.SetCorners(corners);
  return square;
}

QOR3DPlanarFaceGP& QORSurfacicPickRectangle(const float corners[12], const float normal[3])
{
  static std::unique_ptr<QORSurfacicPickQuad> rectangle;
  const QORMathVectorf n = rectangle ? rectangle->GetPlaneNormal() : QORMathVectorf();
  if (!rectangle || n.x != normal[0] || n.y != normal[1] || n.z != normal[2])
    rectangle.reset(new QORSurfacicPickQuad(normal, 0));
  rectangle->SetCorners(corners);
  return *rectangle;
}
