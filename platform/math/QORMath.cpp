/*
 * Implements the default tolerance, the double-precision affine transformation and the 4x4 float
 * matrix. Both matrix types act on column vectors, so in a product the right-hand operand is
 * applied first, and translation reaches points but not vectors. The transformation's constructors
 * start from the identity and return early on unusable input, so a rejected argument yields the
 * identity rather than a partly filled matrix. ToTransformation leads from the float matrix to the
 * affine type through the shared twelve-coefficient order.
 */
#include "math/QORMath.h"

const QORTolerance& QORGetDefaultTolerance()
{
  // Built on the first call, so it can also be used while other static objects are being
  // initialized; callers share this one instance.
  static const QORTolerance tolerance;
  return tolerance;
}

QORMathTransformation::QORMathTransformation()
{
  for (int r = 0; r < 3; r++)
  {
    for (int c = 0; c < 3; c++) _M[r][c] = r == c ? 1.0 : 0.0;
    _T[r] = 0.0;
  }
}

QORMathTransformation::QORMathTransformation(double angle, const QORMathLine& line) : QORMathTransformation()
{
  QORMathVector axis = line.GetDirection();
  // The formula below holds only for a unit axis. Normalize works on a copy, so the caller's line
  // keeps its own direction length.
  if (axis.Normalize() != S_OK || !std::isfinite(angle) || !line.GetOrigin().IsFinite()) return;
  double x = axis.GetX(), y = axis.GetY(), z = axis.GetZ();
  double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  // Axis-angle rotation matrix. A quarter turn about Z has c = 0, s = 1, t = 1, so _M[0][1] is -1
  // and _M[1][0] is 1: X goes to Y.
  _M[0][0] = t * x * x + c;
  _M[0][1] = t * x * y - s * z;
  _M[0][2] = t * x * z + s * y;
  _M[1][0] = t * x * y + s * z;
  _M[1][1] = t * y * y + c;
  _M[1][2] = t * y * z - s * x;
  _M[2][0] = t * x * z - s * y;
  _M[2][1] = t * y * z + s * x;
  _M[2][2] = t * z * z + c;
  // The line's origin stays where it is: T = o - R o.
  const QORMathPoint& o = line.GetOrigin();
  double p[3] = {o.GetX(), o.GetY(), o.GetZ()};
  // For that quarter turn about an axis through (1, 0, 0), R o is (0, 1, 0) and T is (1, -1, 0),
  // which brings the origin back to (1, 0, 0).
  for (int r = 0; r < 3; r++) _T[r] = p[r] - (_M[r][0] * p[0] + _M[r][1] * p[1] + _M[r][2] * p[2]);
}

QORMathTransformation::QORMathTransformation(const QORMathVector& translation) : QORMathTransformation()
{
  if (!translation.IsFinite()) return;
  _T[0] = translation.GetX();
  _T[1] = translation.GetY();
  _T[2] = translation.GetZ();
}

QORMathTransformation::QORMathTransformation(const double coef[12]) : QORMathTransformation()
{
  if (!coef) return;
  // All twelve are checked before any is stored, so one NaN or infinity leaves the whole identity
  // in place.
  for (int i = 0; i < 12; i++)
    if (!std::isfinite(coef[i])) return;
  // The coefficients run column by column: coef[3] to coef[5] are the image of Y and fill column
  // 1.
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) _M[r][c] = coef[c * 3 + r];
  for (int r = 0; r < 3; r++) _T[r] = coef[9 + r];
}

// The comparison is exact, without tolerance: a rotation by a full turn can leave a sine near
// 1e-16 and answer 0.
unsigned char QORMathTransformation::IsIdentity() const
{
  for (int r = 0; r < 3; r++)
  {
    for (int c = 0; c < 3; c++)
      if (_M[r][c] != (r == c ? 1.0 : 0.0)) return 0;
    if (_T[r] != 0.0) return 0;
  }
  return 1;
}

QORMathTransformation QORMathTransformation::Inverse(unsigned char* ok) const
{
  const double(*m)[3] = _M;
  double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  QORMathTransformation inv;
  // The negated test also catches a NaN determinant, and the last one a determinant so small that
  // its reciprocal overflows. Merely small ones pass: a uniform scale of 1e-6 has 1e-18 and is
  // still inverted.
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det) || !std::isfinite(1.0 / det))
  {
    if (ok) *ok = 0;
    return inv;
  }
  double k = 1.0 / det;
  // Transposed cofactors over the determinant; the swapped indices are the transposition.
  inv._M[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
  inv._M[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  inv._M[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  inv._M[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
  inv._M[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  inv._M[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
  inv._M[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
  inv._M[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
  inv._M[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
  // Needs the finished linear inverse. Scaling by 2 then moving 4 along X inverts to a scale of
  // 0.5 and a move of -2: x = 1 goes to 6, and 3 - 2 gives 1 again.
  for (int r = 0; r < 3; r++) inv._T[r] = -(inv._M[r][0] * _T[0] + inv._M[r][1] * _T[1] + inv._M[r][2] * _T[2]);
  if (ok) *ok = 1;
  return inv;
}

void QORMathTransformation::GetCoef(double* coef, int count) const
{
  if (!coef) return;
  double all[12];
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) all[c * 3 + r] = _M[r][c];
  for (int r = 0; r < 3; r++) all[9 + r] = _T[r];
  // A count below 12 gives a leading part, such as 9 for the linear part alone; beyond 12, the
  // rest of the caller's array is left untouched.
  for (int i = 0; i < count && i < 12; i++) coef[i] = all[i];
}

QORMathPoint QORMathTransformation::operator*(const QORMathPoint& p) const
{
  double v[3] = {p.GetX(), p.GetY(), p.GetZ()}, out[3];
  for (int r = 0; r < 3; r++) out[r] = _M[r][0] * v[0] + _M[r][1] * v[1] + _M[r][2] * v[2] + _T[r];
  return QORMathPoint(out[0], out[1], out[2]);
}

QORMathVector QORMathTransformation::operator*(const QORMathVector& v) const
{
  double a[3] = {v.GetX(), v.GetY(), v.GetZ()}, out[3];
  for (int r = 0; r < 3; r++) out[r] = _M[r][0] * a[0] + _M[r][1] * a[1] + _M[r][2] * a[2];
  return QORMathVector(out[0], out[1], out[2]);
}

QORMathLine QORMathTransformation::operator*(const QORMathLine& l) const
{
  // The direction is not normalized again, so a scaling changes its length.
  return QORMathLine(*this * l.GetOrigin(), *this * l.GetDirection());
}

QORMathTransformation QORMathTransformation::operator*(const QORMathTransformation& t) const
{
  QORMathTransformation out;
  for (int r = 0; r < 3; r++)
  {
    for (int c = 0; c < 3; c++) out._M[r][c] = _M[r][0] * t._M[0][c] + _M[r][1] * t._M[1][c] + _M[r][2] * t._M[2][c];
    // The other translation passes through this linear part before this one is added, as (A * B) *
    // p = A * (B * p) requires.
    out._T[r] = _M[r][0] * t._T[0] + _M[r][1] * t._T[1] + _M[r][2] * t._T[2] + _T[r];
  }
  return out;
}

const QORMathTransformation& QORMathTransformation::Identity()
{
  static const QORMathTransformation identity;
  return identity;
}

QOR4x4Matrix::QOR4x4Matrix()
{
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) _M[r][c] = r == c ? 1.f : 0.f;
}

QOR4x4Matrix::QOR4x4Matrix(const QORMathVectorf& x, const QORMathVectorf& y, const QORMathVectorf& z,
                           const QORMathVectorf& t)
  : QOR4x4Matrix()
{
  // Only the top three rows are filled; the last stays (0, 0, 0, 1) from the delegated
  // constructor, which keeps the matrix affine.
  const QORMathVectorf* columns[4] = {&x, &y, &z, &t};
  for (int c = 0; c < 4; c++)
  {
    _M[0][c] = columns[c]->x;
    _M[1][c] = columns[c]->y;
    _M[2][c] = columns[c]->z;
  }
}

float QOR4x4Matrix::GetScaling() const
{
  float sum = 0.f;
  // Column lengths carry no sign, so a mirror does not show; scales of 1, 2 and 3 average to 2.
  for (int c = 0; c < 3; c++) sum += std::sqrt(_M[0][c] * _M[0][c] + _M[1][c] * _M[1][c] + _M[2][c] * _M[2][c]);
  return sum / 3.f;
}

unsigned char QOR4x4Matrix::IsIdentity() const
{
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      if (_M[r][c] != (r == c ? 1.f : 0.f)) return 0;
  return 1;
}

QORMathPoint QOR4x4Matrix::Apply(const QORMathPoint& p) const
{
  // The fourth coordinate of 1 brings in the translation column. A result of (2, 4, 6) with a last
  // coordinate of 2 becomes (1, 2, 3).
  double v[4] = {p.GetX(), p.GetY(), p.GetZ(), 1.0}, out[4];
  for (int r = 0; r < 4; r++) out[r] = _M[r][0] * v[0] + _M[r][1] * v[1] + _M[r][2] * v[2] + _M[r][3] * v[3];
  // A projective last row divides through; a point sent to infinity keeps its affine image instead.
  if (out[3] != 1.0 && out[3] != 0.0 && std::isfinite(out[3]))
    return QORMathPoint(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
  return QORMathPoint(out[0], out[1], out[2]);
}

QORMathVector QOR4x4Matrix::Apply(const QORMathVector& v) const
{
  double a[3] = {v.GetX(), v.GetY(), v.GetZ()}, out[3];
  for (int r = 0; r < 3; r++) out[r] = _M[r][0] * a[0] + _M[r][1] * a[1] + _M[r][2] * a[2];
  return QORMathVector(out[0], out[1], out[2]);
}

QOR4x4Matrix QOR4x4Matrix::operator*(const QOR4x4Matrix& o) const
{
  QOR4x4Matrix out;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
    {
      float s = 0.f;
      for (int k = 0; k < 4; k++) s += _M[r][k] * o._M[k][c];
      out._M[r][c] = s;
    }
  return out;
}

// The last row is dropped, so a projective part is lost. A non-finite entry in the top three rows
// makes the constructor answer the identity.
QORMathTransformation QOR4x4Matrix::ToTransformation() const
{
  double coef[12];
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) coef[c * 3 + r] = _M[r][c];
  for (int r = 0; r < 3; r++) coef[9 + r] = _M[r][3];
  return QORMathTransformation(coef);
}
