#ifndef QORMath_h
#define QORMath_h

// Geometry of the host: double-precision points, vectors, lines, planes, axis systems and affine
// transformations, single-precision twins for drawing, a 4x4 float matrix, constants and the default tolerance.
// Vectors use * for the dot product and ^ for the cross product.

#include "objectmodel/QORBaseUnknown.h"
#include <cmath>

const double QORPI = 3.14159265358979323846;
const double QORDegreeToRadian = QORPI / 180.0;
const double QORRadianToDegree = 180.0 / QORPI;

class QOR_PLATFORM_EXPORT QORTolerance
{
public:
  // Squared lengths at or below this count as zero (ZeroLength compares the squared length with it).
  double GetEpsgForLengthTest() const { return _LengthTest; }
  // Relative comparison of two coordinates a and b: equal when |a - b| < (|a| + floor) * factor.
  double GetRelativeFloor() const { return _RelativeFloor; }
  double GetRelativeFactor() const { return _RelativeFactor; }
  // Angular threshold (radians) under which two directions count as parallel.
  double GetAngularTest() const { return _AngularTest; }

  unsigned char AreRelativelyEqual(double a, double b) const
  {
    return std::fabs(a - b) < (std::fabs(a) + _RelativeFloor) * _RelativeFactor;
  }

private:
  double _LengthTest = 1.0e-12;
  double _RelativeFloor = 1.0e-3;
  double _RelativeFactor = 1.0e-9;
  double _AngularTest = 1.0e-9;
};

QOR_PLATFORM_EXPORT const QORTolerance& QORGetDefaultTolerance();

class QORMathVector;

class QORMathPoint
{
public:
  QORMathPoint() : _x(0), _y(0), _z(0) {}
  QORMathPoint(double x, double y, double z) : _x(x), _y(y), _z(z) {}
  double GetX() const { return _x; }
  double GetY() const { return _y; }
  double GetZ() const { return _z; }
  void SetCoord(double x, double y, double z)
  {
    _x = x;
    _y = y;
    _z = z;
  }
  void GetCoord(double& x, double& y, double& z) const
  {
    x = _x;
    y = _y;
    z = _z;
  }
  double DistanceTo(const QORMathPoint& o) const
  {
    double dx = o._x - _x, dy = o._y - _y, dz = o._z - _z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  unsigned char IsFinite() const { return std::isfinite(_x) && std::isfinite(_y) && std::isfinite(_z); }
  inline QORMathVector operator-(const QORMathPoint& o) const;
  inline QORMathPoint operator+(const QORMathVector& v) const;
  inline QORMathPoint operator-(const QORMathVector& v) const;
  bool operator==(const QORMathPoint& o) const { return _x == o._x && _y == o._y && _z == o._z; }
  bool operator!=(const QORMathPoint& o) const { return !(*this == o); }

private:
  double _x, _y, _z;
};

class QORMathVector
{
public:
  QORMathVector() : _x(0), _y(0), _z(0) {}
  QORMathVector(double x, double y, double z) : _x(x), _y(y), _z(z) {}
  explicit QORMathVector(const QORMathPoint& p) : _x(p.GetX()), _y(p.GetY()), _z(p.GetZ()) {}
  double GetX() const { return _x; }
  double GetY() const { return _y; }
  double GetZ() const { return _z; }
  void SetCoord(double x, double y, double z)
  {
    _x = x;
    _y = y;
    _z = z;
  }
  void GetCoord(double& x, double& y, double& z) const
  {
    x = _x;
    y = _y;
    z = _z;
  }
  double SquareNorm() const { return _x * _x + _y * _y + _z * _z; }
  double Norm() const { return std::sqrt(SquareNorm()); }
  unsigned char IsFinite() const { return std::isfinite(_x) && std::isfinite(_y) && std::isfinite(_z); }

  // Makes the vector unit length; a zero or non-finite vector is left unchanged and E_FAIL is answered.
  long Normalize()
  {
    double n = Norm();
    if (!(n > 0.0) || !std::isfinite(n)) return E_FAIL;
    _x /= n;
    _y /= n;
    _z /= n;
    return S_OK;
  }
  // Parallel (same or opposite sense) within the tolerance's angular test; a zero vector is parallel to none.
  unsigned char IsParallel(const QORMathVector& o, const QORTolerance& tol = QORGetDefaultTolerance()) const
  {
    // Plainly apart, as the squares alone tell: no square root is needed. The margin (2^-20) is far above what the
    // roundings below can move the ratio by, and within these ranges nothing overflows or loses precision, so that
    // the answer is the one the roots would give.
    const double s1 = SquareNorm(), s2 = o.SquareNorm(), tt = tol.GetAngularTest() * tol.GetAngularTest();
    if (s1 >= 0x1p-100 && s1 <= 0x1p100 && s2 >= 0x1p-100 && s2 <= 0x1p100 && tt >= 0x1p-600 && tt <= 0x1p600 &&
        (*this ^ o).SquareNorm() > tt * s1 * s2 * (1.0 + 0x1p-20))
      return 0;
    double n1 = Norm(), n2 = o.Norm();
    if (!(n1 > 0.0) || !(n2 > 0.0)) return 0;
    QORMathVector c = *this ^ o;
    return c.Norm() / (n1 * n2) <= tol.GetAngularTest();
  }
  // Signed angle (radians) from this vector to other, positive counterclockwise about reference. A zero or
  // non-finite vector has no angle: the answer is 0, so that no NaN reaches an angle being dragged.
  double GetAngleTo(const QORMathVector& other, const QORMathVector& reference) const
  {
    QORMathVector c = *this ^ other;
    double a = std::atan2(c.Norm(), *this * other);
    if (!std::isfinite(a)) return 0.0;
    return (c * reference) < 0.0 ? -a : a;
  }

  QORMathVector operator+(const QORMathVector& o) const { return QORMathVector(_x + o._x, _y + o._y, _z + o._z); }
  QORMathVector operator-(const QORMathVector& o) const { return QORMathVector(_x - o._x, _y - o._y, _z - o._z); }
  QORMathVector operator-() const { return QORMathVector(-_x, -_y, -_z); }
  QORMathVector operator*(double k) const { return QORMathVector(_x * k, _y * k, _z * k); }
  QORMathVector operator/(double k) const { return QORMathVector(_x / k, _y / k, _z / k); }
  double operator*(const QORMathVector& o) const { return _x * o._x + _y * o._y + _z * o._z; }
  QORMathVector operator^(const QORMathVector& o) const
  {
    return QORMathVector(_y * o._z - _z * o._y, _z * o._x - _x * o._z, _x * o._y - _y * o._x);
  }
  bool operator==(const QORMathVector& o) const { return _x == o._x && _y == o._y && _z == o._z; }
  bool operator!=(const QORMathVector& o) const { return !(*this == o); }

private:
  double _x, _y, _z;
};

inline QORMathVector operator*(double k, const QORMathVector& v) { return v * k; }
inline QORMathVector QORMathPoint::operator-(const QORMathPoint& o) const
{
  return QORMathVector(_x - o._x, _y - o._y, _z - o._z);
}
inline QORMathPoint QORMathPoint::operator+(const QORMathVector& v) const
{
  return QORMathPoint(_x + v.GetX(), _y + v.GetY(), _z + v.GetZ());
}
inline QORMathPoint QORMathPoint::operator-(const QORMathVector& v) const
{
  return QORMathPoint(_x - v.GetX(), _y - v.GetY(), _z - v.GetZ());
}

// A unit vector. Built from a zero or non-finite vector it keeps (1, 0, 0), so that it is always usable.
class QORMathDirection : public QORMathVector
{
public:
  QORMathDirection() : QORMathVector(1, 0, 0) {}
  QORMathDirection(double x, double y, double z) : QORMathDirection(QORMathVector(x, y, z)) {}
  QORMathDirection(const QORMathVector& v) : QORMathVector(v)
  {
    if (Normalize() != S_OK) SetCoord(1, 0, 0);
  }
};

class QORMathLine
{
public:
  // The default line is the model X axis.
  QORMathLine() : _Origin(0, 0, 0), _Direction(1, 0, 0) {}
  QORMathLine(const QORMathPoint& origin, const QORMathVector& direction) : _Origin(origin), _Direction(direction) {}
  const QORMathPoint& GetOrigin() const { return _Origin; }
  const QORMathVector& GetDirection() const { return _Direction; }
  void SetOrigin(const QORMathPoint& p) { _Origin = p; }
  void SetLineDirection(const QORMathVector& d) { _Direction = d; }

private:
  QORMathPoint _Origin;
  QORMathVector _Direction;
};

// Orthogonal projection of a point on a line; a line with a zero direction projects everything on its origin.
inline QORMathPoint Projection(const QORMathPoint& p, const QORMathLine& line)
{
  const QORMathVector& d = line.GetDirection();
  double n2 = d.SquareNorm();
  if (!(n2 > 0.0)) return line.GetOrigin();
  return line.GetOrigin() + d * (((p - line.GetOrigin()) * d) / n2);
}

class QORMathPlane
{
public:
  QORMathPlane() : _Origin(), _U(1, 0, 0), _V(0, 1, 0) {}
  QORMathPlane(const QORMathPoint& origin, const QORMathVector& u, const QORMathVector& v)
    : _Origin(origin), _U(u), _V(v)
  {
  }
  const QORMathPoint& GetOrigin() const { return _Origin; }
  const QORMathVector& GetFirstDirection() const { return _U; }
  const QORMathVector& GetSecondDirection() const { return _V; }
  QORMathVector GetNormal() const { return _U ^ _V; }

private:
  QORMathPoint _Origin;
  QORMathVector _U, _V;
};

class QORMathAxis
{
public:
  QORMathAxis() : _Origin(), _X(1, 0, 0), _Y(0, 1, 0), _Z(0, 0, 1) {}
  explicit QORMathAxis(const QORMathPoint& origin) : _Origin(origin), _X(1, 0, 0), _Y(0, 1, 0), _Z(0, 0, 1) {}
  const QORMathPoint& GetOrigin() const { return _Origin; }
  void SetOrigin(const QORMathPoint& p) { _Origin = p; }
  const QORMathVector& GetFirstDirection() const { return _X; }
  const QORMathVector& GetSecondDirection() const { return _Y; }
  const QORMathVector& GetThirdDirection() const { return _Z; }

private:
  QORMathPoint _Origin;
  QORMathVector _X, _Y, _Z;
};

// Affine transformation: a 3x3 linear part and a translation. The twelve coefficients of GetCoef are the images
// of the X, Y and Z unit vectors, then the translation, three by three.
class QOR_PLATFORM_EXPORT QORMathTransformation
{
public:
  QORMathTransformation();
  // Rotation by angle radians about line (right-hand rule along the line's direction); a zero direction gives
  // the identity.
  QORMathTransformation(double angle, const QORMathLine& line);
  explicit QORMathTransformation(const QORMathVector& translation);
  // From twelve coefficients in GetCoef's order.
  explicit QORMathTransformation(const double coef[12]);

  unsigned char IsIdentity() const;
  // The inverse; a singular transformation answers the identity and sets ok to 0 when ok is given.
  QORMathTransformation Inverse(unsigned char* ok = nullptr) const;
  void GetCoef(double* coef, int count) const;

  QORMathPoint operator*(const QORMathPoint& p) const;
  QORMathVector operator*(const QORMathVector& v) const;
  QORMathLine operator*(const QORMathLine& l) const;
  QORMathTransformation operator*(const QORMathTransformation& t) const;
  static const QORMathTransformation& Identity();

private:
  double _M[3][3];
  double _T[3];
};

class QORMathPointf
{
public:
  QORMathPointf() : x(0), y(0), z(0) {}
  QORMathPointf(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  explicit QORMathPointf(const QORMathPoint& p)
    : x(static_cast<float>(p.GetX())), y(static_cast<float>(p.GetY())), z(static_cast<float>(p.GetZ()))
  {
  }
  QORMathPoint ToDouble() const { return QORMathPoint(x, y, z); }
  float x, y, z;
};

class QORMathVectorf
{
public:
  QORMathVectorf() : x(0), y(0), z(0) {}
  QORMathVectorf(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  explicit QORMathVectorf(const QORMathVector& v)
    : x(static_cast<float>(v.GetX())), y(static_cast<float>(v.GetY())), z(static_cast<float>(v.GetZ()))
  {
  }
  QORMathVector ToDouble() const { return QORMathVector(x, y, z); }
  float Norm() const { return std::sqrt(x * x + y * y + z * z); }
  float x, y, z;
};

class QORMathDirectionf : public QORMathVectorf
{
public:
  QORMathDirectionf() : QORMathVectorf(1, 0, 0) {}
  QORMathDirectionf(float ax, float ay, float az) : QORMathVectorf(ax, ay, az) {}
  explicit QORMathDirectionf(const QORMathVector& v) : QORMathVectorf(QORMathDirection(v)) {}
};

// Row-major 4x4 float matrix; built from four vectors it takes them as the images of X, Y, Z and the
// translation (the columns of the affine part).
class QOR_PLATFORM_EXPORT QOR4x4Matrix
{
public:
  QOR4x4Matrix();
  QOR4x4Matrix(const QORMathVectorf& x, const QORMathVectorf& y, const QORMathVectorf& z, const QORMathVectorf& t);
  float Get(int row, int column) const { return _M[row][column]; }
  void Set(int row, int column, float v) { _M[row][column] = v; }
  // Mean length of the images of the three unit vectors: the uniform scale of the matrix.
  float GetScaling() const;
  unsigned char IsIdentity() const;
  QORMathPoint Apply(const QORMathPoint& p) const;
  QORMathVector Apply(const QORMathVector& v) const;
  QOR4x4Matrix operator*(const QOR4x4Matrix& o) const;
  QORMathTransformation ToTransformation() const;

private:
  float _M[4][4];
};

#endif
