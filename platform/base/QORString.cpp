#include "base/QORString.h"
#include "base/QORNumberText.h"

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
} // namespace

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
} // namespace

QORUnicodeString& QORUnicodeString::BuildFromNum(int value, const char* format)
{
  _Text = Repaired(FormatOne(format, "dicouxX", value));
  return *this;
}

namespace
{
// The precision of a format that is exactly "%g" or "%.<digits>g", or -1.
int GeneralPrecision(const char* format)
{
  if (!format || format[0] != '%') return -1;
  if (format[1] == 'g') return format[2] ? -1 : 6;
  if (format[1] != '.') return -1;
  int precision = 0;
  const char* p = format + 2;
  for (int i = 0; i < 2 && *p >= '0' && *p <= '9'; ++i, ++p) precision = precision * 10 + (*p - '0');
  return (p[0] == 'g' && !p[1]) ? precision : -1;
}
} // namespace

QORUnicodeString& QORUnicodeString::BuildFromNum(double value, const char* format)
{
  // The common "%.3g" of a label is written without printf, into the storage the text already has.
  const int precision = GeneralPrecision(format);
  if (precision >= 0)
  {
    char text[QORGeneralTextSize];
    const int length = QORFormatGeneral(value, precision, text);
    if (length >= 0)
    {
      _Text.assign(text, static_cast<size_t>(length));
      return *this;
    }
  }
  _Text = Repaired(FormatOne(format, "fFeEgGaA", value));
  return *this;
}

QORUnicodeString& QORUnicodeString::AppendGeneral(double value, int precision)
{
  char text[QORGeneralTextSize];
  const int length = QORFormatGeneral(value, precision, text);
  if (length > 0) _Text.append(text, static_cast<size_t>(length));
  return *this;
}

namespace
{
// Length of the well-formed sequence at text[i], or 0 when it is not one.
size_t WellFormedLength(const std::string& text, size_t i)
{
  const unsigned char b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF; // the range of the second byte, narrowed to refuse overlong forms,
                                         // surrogates and code points past U+10FFFF
  if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF)
  {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  }
  else if (b0 >= 0xF0 && b0 <= 0xF4)
  {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  }
  else return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
  {
    const unsigned char b = static_cast<unsigned char>(text[i + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}
} // namespace

std::string QORUnicodeString::Repaired(const std::string& text)
{
  // Plain ASCII, most texts, is passed over a byte at a time without decoding.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  while (i < text.size())
  {
    const size_t n = WellFormedLength(text, i);
    if (n == 0) break;
    i += n;
  }
  if (i == text.size()) return text;

  std::string out(text, 0, i);
  while (i < text.size())
  {
    const size_t n = WellFormedLength(text, i);
    if (n == 0)
    {
      out += "\xEF\xBF\xBD";
      ++i;
    }
    else
    {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}
