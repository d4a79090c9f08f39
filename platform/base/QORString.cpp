#include "base/QORString.h"

#include <cstdio>
#include <cstdarg>
#include <cstring>

namespace
{
// Checks that format holds exactly one conversion, of one of the letters in conversions, with no '*' width or
// precision and no length modifier: anything else would hand printf an argument of the wrong type.
bool IsSingleConversion(const char* format, const char* conversions)
{
  if (!format) return false;
  int found = 0;
  for (const char* p = format; *p; p++)
  {
    if (*p != '%') continue;
    p++;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) p++;
    while (*p >= '0' && *p <= '9') p++;
    if (*p == '.')
    {
      p++;
      while (*p >= '0' && *p <= '9') p++;
    }
    if (!*p || !std::strchr(conversions, *p)) return false;
    found++;
  }
  return found == 1;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(&big[0], big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  return big;
}
}

namespace
{
// The caller's format, once it is known to take exactly one value of the type conversions stand for.
template <class T>
std::string FormatOne(const char* format, const char* conversions, T value)
{
  if (!IsSingleConversion(format, conversions)) return std::string();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return Format(format, value);
#pragma GCC diagnostic pop
}
}

QORUnicodeString& QORUnicodeString::BuildFromNum(int value, const char* format)
{
  _Text = FormatOne(format, "dicouxX", value);
  return *this;
}

QORUnicodeString& QORUnicodeString::BuildFromNum(double value, const char* format)
{
  _Text = FormatOne(format, "fFeEgGaA", value);
  return *this;
}
