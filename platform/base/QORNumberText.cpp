#include "base/QORNumberText.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
// Every power of ten up to 1e22 is a double exactly, so that a product or a quotient by one of them is rounded
// once: the scaled value is then within one part in 2^53 of the exact one.
const double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const int LargestExactPower = 22;
// Beyond 15 digits the scaled value no longer tells its fraction apart reliably.
const int LargestDirectPrecision = 15;

int Fallback(double value, int precision, char* out)
{
  const int n = std::snprintf(out, QORGeneralTextSize, "%.*g", precision, value);
  if (n < 0 || static_cast<size_t>(n) >= QORGeneralTextSize)
  {
    out[0] = '\0';
    return n < 0 ? 0 : static_cast<int>(std::strlen(out));
  }
  return n;
}

// magnitude * 10^shift, rounded once; 0 when the power is not exact.
unsigned char Scale(double magnitude, int shift, double& scaled)
{
  if (shift > LargestExactPower || shift < -LargestExactPower) return 0;
  scaled = shift >= 0 ? magnitude * PowersOfTen[shift] : magnitude / PowersOfTen[-shift];
  return 1;
}

// The precision digits of digits (a whole number of exactly that many digits), most significant first.
void WriteDigits(unsigned long long digits, int precision, char* into)
{
  for (int i = precision - 1; i >= 0; --i)
  {
    into[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
}

// The decimal exponent of magnitude (finite, above 0) or one less, from its binary exponent.
int DecimalExponentEstimate(double magnitude)
{
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binary = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  // 78913 / 2^18 is log10(2) from below, close enough over the whole exponent range of a double.
  return (binary * 78913) >> 18;
}

// The rounded digits and decimal exponent of magnitude (finite, above 0) as "%e" with precision - 1 decimals
// would show them; 0 when that cannot be told for sure without exact arithmetic.
unsigned char RoundedDigits(double magnitude, int precision, unsigned long long& digits, int& exponent)
{
  const double low = PowersOfTen[precision - 1];
  const double high = PowersOfTen[precision];
  int e = DecimalExponentEstimate(magnitude);
  double scaled = 0.0;
  if (!Scale(magnitude, precision - 1 - e, scaled)) return 0;
  // The estimate may be one low; next to a power of ten the scaled value may also land just past a bound, where
  // it only rounds to that bound.
  if (scaled >= high)
  {
    ++e;
    if (!Scale(magnitude, precision - 1 - e, scaled)) return 0;
  }
  else if (scaled < low)
  {
    --e;
    if (!Scale(magnitude, precision - 1 - e, scaled)) return 0;
  }
  // Rounded to the nearest whole number by the addition itself (scaled is below 2^52); the difference is exact.
  double rounded = (scaled + 0x1p52) - 0x1p52;
  const double off = std::fabs(scaled - rounded);
  // The exact scaled value is within scaled * 2^-53 of this one: one this close to a half may lie on either side
  // of it (and an exact half is a tie, which printf breaks on the binary value).
  if (0.5 - off <= scaled * 0x1p-51) return 0;
  if (rounded >= high)
  {
    rounded = low;
    ++e;
  }
  if (rounded < low || rounded >= high) return 0;
  digits = static_cast<unsigned long long>(rounded);
  exponent = e;
  return 1;
}
} // namespace

int QORFormatGeneral(double value, int precision, char* out)
{
  if (!out) return -1;
  out[0] = '\0';
  if (precision < 0 || precision > 17) return -1;
  if (precision == 0) precision = 1;
  if (!std::isfinite(value) || precision > LargestDirectPrecision || std::fegetround() != FE_TONEAREST)
    return Fallback(value, precision, out);

  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0)
  {
    *p++ = '0';
    *p = '\0';
    return static_cast<int>(p - out);
  }
  unsigned long long digits = 0;
  int exponent = 0;
  if (!RoundedDigits(magnitude, precision, digits, exponent)) return Fallback(value, precision, out);

  char d[LargestDirectPrecision];
  WriteDigits(digits, precision, d);
  int significant = precision;
  while (significant > 1 && d[significant - 1] == '0') --significant;

  if (exponent < -4 || exponent >= precision)
  {
    *p++ = d[0];
    if (significant > 1)
    {
      *p++ = '.';
      for (int i = 1; i < significant; ++i) *p++ = d[i];
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int shown = exponent < 0 ? -exponent : exponent;
    if (shown >= 100) *p++ = static_cast<char>('0' + shown / 100);
    *p++ = static_cast<char>('0' + shown / 10 % 10);
    *p++ = static_cast<char>('0' + shown % 10);
  }
  else if (exponent >= 0)
  {
    for (int i = 0; i <= exponent; ++i) *p++ = d[i];
    if (significant > exponent + 1)
    {
      *p++ = '.';
      for (int i = exponent + 1; i < significant; ++i) *p++ = d[i];
    }
  }
  else
  {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
    for (int i = 0; i < significant; ++i) *p++ = d[i];
  }
  *p = '\0';
  return static_cast<int>(p - out);
}
