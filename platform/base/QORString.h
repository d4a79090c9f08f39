#ifndef QORString_h
#define QORString_h

// 8-bit text (QORString) and display text (QORUnicodeString, held as UTF-8).

#include "objectmodel/QORBaseUnknown.h"
#include <string>

class QOR_PLATFORM_EXPORT QORString
{
public:
  QORString() = default;
  QORString(const char* text) : _Text(text ? text : "") {}
  QORString(const std::string& text) : _Text(text) {}

  const char* CastToCharPtr() const { return _Text.c_str(); }
  const std::string& Std() const { return _Text; }
  int GetLengthInChar() const { return static_cast<int>(_Text.size()); }
  unsigned char IsNull() const { return _Text.empty(); }

  QORString& Append(const QORString& other)
  {
    _Text += other._Text;
    return *this;
  }
  QORString operator+(const QORString& other) const { return QORString(_Text + other._Text); }
  bool operator==(const QORString& other) const { return _Text == other._Text; }
  bool operator!=(const QORString& other) const { return _Text != other._Text; }
  bool operator==(const char* other) const { return _Text == (other ? other : ""); }
  bool operator!=(const char* other) const { return !(*this == other); }
  bool operator<(const QORString& other) const { return _Text < other._Text; }

private:
  std::string _Text;
};

class QOR_PLATFORM_EXPORT QORUnicodeString
{
public:
  QORUnicodeString() = default;
  // Bytes that are not well-formed UTF-8 (a Latin-1 catalog, a cut sequence) become U+FFFD: the text stack
  // refuses such a string and would stay refused for every later text drawn or measured with it.
  QORUnicodeString(const char* utf8) : _Text(Repaired(utf8 ? utf8 : "")) {}
  QORUnicodeString(const std::string& utf8) : _Text(Repaired(utf8)) {}
  QORUnicodeString(const QORString& text) : _Text(Repaired(text.Std())) {}

  // printf-style formatting of one number ("%d" for an int, "%.3g" for a real). A format that does not fit the
  // argument's type gives an empty string rather than undefined output; non-finite reals read "nan"/"inf".
  QORUnicodeString& BuildFromNum(int value, const char* format = "%d");
  QORUnicodeString& BuildFromNum(double value, const char* format = "%.3g");
  // Appends what BuildFromNum gives for "%.<precision>g" (precision 0 to 17; nothing for another), in place.
  QORUnicodeString& AppendGeneral(double value, int precision);

  QORUnicodeString& Append(const QORUnicodeString& other)
  {
    _Text += other._Text;
    return *this;
  }
  QORUnicodeString operator+(const QORUnicodeString& other) const { return QORUnicodeString(_Text + other._Text); }
  QORUnicodeString& operator+=(const QORUnicodeString& other) { return Append(other); }

  bool operator==(const QORUnicodeString& other) const { return _Text == other._Text; }
  bool operator!=(const QORUnicodeString& other) const { return _Text != other._Text; }
  bool operator==(const char* other) const { return _Text == (other ? other : ""); }
  bool operator!=(const char* other) const { return !(*this == other); }

  int GetLengthInChar() const { return static_cast<int>(_Text.size()); }
  const char* ConvertToChar() const { return _Text.c_str(); }
  const std::string& Std() const { return _Text; }

  // text with every ill-formed sequence (overlong, surrogate, beyond U+10FFFF, cut short) replaced by U+FFFD.
  static std::string Repaired(const std::string& text);

private:
  std::string _Text;
};

#endif
