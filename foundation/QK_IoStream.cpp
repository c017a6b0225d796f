#include "foundation/QK_IoStream.h"

#include "foundation/QK_Path.h"
#include "foundation/QK_Rect.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

int32_t QK_FormatTokenFloat(double v, char* out) {
  if (std::isnan(v)) v = 0;
  if (std::isinf(v)) v = 1000000;
  // The nearest integer, by adding or subtracting 0.5 and truncating; only within the int32
  // range, beyond which the conversion would be undefined.
  if (std::fabs(v) < 2147483647.0) {
    const int32_t n = static_cast<int32_t>(v > 0 ? v + 0.5 : v - 0.5);
    if (std::fabs(v - n) < 1e-6) {
      const auto r = std::to_chars(out, out + kTokenFloatRoom - 1, n);
      *r.ptr = 0;
      return static_cast<int32_t>(r.ptr - out);
    }
  }
  // "%f": six decimals, '.' whatever the locale; then the trailing zeros go, the point stays.
  // DBL_MAX has 309 digits before the point.
  const auto r = std::to_chars(out, out + kTokenFloatRoom - 1, v, std::chars_format::fixed, 6);
  char* end = r.ec == std::errc() ? r.ptr : out;
  while (end > out && end[-1] == '0') --end;
  *end = 0;
  return static_cast<int32_t>(end - out);
}

QK_IoStream::QK_IoStream() : fToken(new char[65536]) { fToken[0] = 0; }

QK_IoStream::~QK_IoStream() { delete[] fToken; }

const char* QK_IoStream::ClassName() const { return "QK_IoStream"; }

bool QK_IoStream::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_IoStream") || QK_Object::IsKindOf(name);
}

bool QK_IoStream::IsFileBased() const { return false; }
bool QK_IoStream::IsOpen() const { return false; }
void QK_IoStream::Close() {}
void QK_IoStream::SavePosition() {}
void QK_IoStream::RestorePosition() {}
void QK_IoStream::Rewind() {}
int32_t QK_IoStream::Length() { return 0; }
int32_t QK_IoStream::Position() { return 0; }
void QK_IoStream::Seek(int32_t) {}
bool QK_IoStream::AtEnd() { return false; }
int32_t QK_IoStream::ReadBytes(char*, int32_t) { return 0; }
bool QK_IoStream::SkipLine() { return false; }
bool QK_IoStream::SkipToChar(char) { return false; }
bool QK_IoStream::ReadChar(char*) { return false; }
bool QK_IoStream::ReadInt(int32_t*) { return false; }
bool QK_IoStream::ReadUInt(uint32_t*) { return false; }
bool QK_IoStream::ReadFloat(float*) { return false; }
bool QK_IoStream::ReadBool(bool*) { return false; }
bool QK_IoStream::ReadToken(int32_t, char*) { return false; }
bool QK_IoStream::ReadQuotedString(int32_t, char*) { return false; }
bool QK_IoStream::ReadLine(int32_t, char*) { return false; }
int32_t QK_IoStream::Write(const char*, int32_t) { return 0; }
const char* QK_IoStream::FilePath() const { return nullptr; }

// ================================================================================================
// Typed readers
// ================================================================================================

bool QK_IoStream::ReadPoint(QK_Point& p) {
  int32_t x, y;
  if (!ReadInt(&x) || !ReadInt(&y)) return false;
  p.Set(x, y);
  return true;
}

bool QK_IoStream::ReadRect(QK_Rect& r) {
  int32_t v[4];
  for (int32_t& x : v)
    if (!ReadInt(&x)) return false;
  r.Set(v[0], v[1], v[2], v[3]);
  return true;
}

bool QK_IoStream::ReadVector2(QK_Vector2& v) {
  float x, y;
  if (!ReadFloat(&x) || !ReadFloat(&y)) return false;
  v.Set(x, y);
  return true;
}

bool QK_IoStream::ReadVector3(QK_Vector3& v) {
  float x, y, z;
  if (!ReadFloat(&x) || !ReadFloat(&y) || !ReadFloat(&z)) return false;
  v.Set(x, y, z);
  return true;
}

bool QK_IoStream::ReadColor(rgb_color& c) {
  int32_t v[4];
  for (int32_t& x : v) {
    if (!ReadInt(&x)) return false;
    x = x < 0 ? 0 : (x > 255 ? 255 : x);
  }
  c = rgb_color{static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
                static_cast<uint8_t>(v[3])};
  return true;
}

bool QK_IoStream::ReadColorVector(QK_ColorVector& c) {
  float v[4];
  for (float& x : v)
    if (!ReadFloat(&x)) return false;
  c.Set(v[0], v[1], v[2], v[3]);
  return true;
}

bool QK_IoStream::ReadString(QK_String& s) {
  const int32_t start = Position();
  for (;;) {
    fQuotedTooLong = false;
    if (ReadQuotedString(fTokenSize, fToken)) {
      s.Set(fToken);
      return true;
    }
    // Only a string longer than the buffer is worth another try with a larger one.
    if (!fQuotedTooLong || fTokenSize >= kMaxTokenSize) return false;
    fTokenSize *= 2;
    std::snprintf(fTokenFormat, sizeof fTokenFormat, "%%%ds", static_cast<int>(fTokenSize - 2));
    delete[] fToken;
    fToken = new char[static_cast<size_t>(fTokenSize)];
    fToken[0] = 0;
    Seek(start);
  }
}

bool QK_IoStream::ReadPath(QK_Path& path) {
  QK_String text;
  if (!ReadString(text)) return false;
  QK_Path result = QK_Path::FromStoredText(text.Buffer());
  if (result.IsEmpty()) {
    path = result;
    return true;
  }
  QK_Path folder;
  if (IsFileBased() && FilePath()) folder = QK_Path(FilePath()).ParentFolder();
  if (IsFileBased() && !result.IsAbsolute()) {
    QK_Path joined = folder;
    joined.Append(result.Buffer());
    result = joined;
  }
  // A file that moved together with the document is found in the document's folder.
  if (IsFileBased() && !result.FileExists()) {
    QK_Path candidate = folder;
    candidate.Append(result.FileName().Buffer());
    if (!candidate.EndsWith("/") && candidate.FileExists()) result = candidate;
  }
  path = result;
  return true;
}

int32_t QK_IoStream::CountLines() {
  const int32_t remembered = Position();
  Seek(0);
  int32_t lines = 0;
  char c;
  while (Position() < remembered && ReadChar(&c))
    if (c == '\n') ++lines;
  Seek(remembered);
  return lines + 1;
}

// ================================================================================================
// Writers
// ================================================================================================

void QK_IoStream::WriteText(const char* text) {
  if (fReading || !text) return;
  Write(text, static_cast<int32_t>(std::strlen(text)));
}

void QK_IoStream::WriteInt(int32_t v) {
  if (fReading) return;
  char text[16];
  const auto r = std::to_chars(text, text + sizeof text, v);
  Write(text, static_cast<int32_t>(r.ptr - text));
}

void QK_IoStream::WriteFloat(float v) {
  if (fReading) return;
  char text[kTokenFloatRoom];
  Write(text, QK_FormatTokenFloat(v, text));
}

void QK_IoStream::WriteNewline() { WriteText("\n"); }

void QK_IoStream::WriteIndent() {
  for (int32_t i = 0; i < fIndent; ++i) WriteText("\t");
}

void QK_IoStream::WritePoint(const QK_Point& p) {
  WriteInt(p.x);
  WriteText(" ");
  WriteInt(p.y);
}

void QK_IoStream::WriteRect(const QK_Rect& r) {
  WriteInt(r.left);
  WriteText(" ");
  WriteInt(r.top);
  WriteText(" ");
  WriteInt(r.right);
  WriteText(" ");
  WriteInt(r.bottom);
}

void QK_IoStream::WriteVector2(const QK_Vector2& v) {
  WriteFloat(v.x);
  WriteText(" ");
  WriteFloat(v.y);
}

void QK_IoStream::WriteVector3(const QK_Vector3& v) {
  WriteFloat(v.x);
  WriteText(" ");
  WriteFloat(v.y);
  WriteText(" ");
  WriteFloat(v.z);
}

void QK_IoStream::WriteColor(const rgb_color& c) {
  WriteText(QK_String::Format("%d %d %d %d", c.r, c.g, c.b, c.a).Buffer());
}

void QK_IoStream::WriteColorVector(const QK_ColorVector& c) {
  WriteFloat(c.r);
  WriteText(" ");
  WriteFloat(c.g);
  WriteText(" ");
  WriteFloat(c.b);
  WriteText(" ");
  WriteFloat(c.a);
}

void QK_IoStream::WriteQuotedString(const char* text) {
  if (fReading) return;
  std::string quoted = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    if (fEscapeQuotes && (*p == '\\' || *p == '"')) quoted += '\\';
    quoted += *p;
  }
  quoted += '"';
  Write(quoted.data(), static_cast<int32_t>(quoted.size()));
}

void QK_IoStream::WritePath(const char* path) {
  if (fReading) return;
  for (const char* p = path ? path : ""; *p; ++p) {
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) {
      WriteQuotedString("");
      return;
    }
  }
  QK_Path copy = QK_Path::FromStoredText(path ? path : "");
  if (IsFileBased() && FilePath()) {
    const QK_Path folder = QK_Path(FilePath()).ParentFolder();
    const QK_Path parent = copy.ParentFolder();
    const int32_t n = folder.Length();
    if (n > 0 && parent.Length() >= n && parent.StartsWith(folder.Buffer()) &&
        copy.Buffer()[n] == '/')
      copy = QK_Path(copy.Mid(n + 1, -1));
  }
  WriteQuotedString(copy.Buffer());
}

// ================================================================================================
// JSON inside a single-quoted script string literal
// ================================================================================================

static const char kMemberSeparator[] = ",\\\n";

void QK_IoStream::WriteJSONKey(const char* name) {
  WriteText("\"");
  WriteText(name);
  WriteText("\":");
}

void QK_IoStream::WriteJSONInt(const char* name, int32_t v, bool more) {
  WriteJSONKey(name);
  WriteInt(v);
  if (more) WriteText(kMemberSeparator);
}

void QK_IoStream::WriteJSONBool(const char* name, bool v) {
  WriteJSONKey(name);
  WriteText(v ? "true" : "false");
  WriteText(kMemberSeparator);
}

void QK_IoStream::WriteJSONVector2(const char* name, const QK_Vector2& v) {
  WriteJSONKey(name);
  WriteText("{\"x\":");
  WriteFloat(v.x);
  WriteText(",\"y\":");
  WriteFloat(v.y);
  WriteText("}");
  WriteText(kMemberSeparator);
}

void QK_IoStream::WriteJSONBackColor(const rgb_color& c) {
  WriteJSONKey("backCol");
  WriteText(QK_String::Format("{\"r\":%d,\"g\":%d,\"b\":%d}", c.r, c.g, c.b).Buffer());
  WriteText(kMemberSeparator);
}

void QK_IoStream::WriteJSONString(const char* text) {
  // Every escape is doubled because the script literal undoes one level. Control characters
  // become \u00XX (invalid raw in JSON) and "</" becomes "<\/" so that no "</script>" can end the
  // page's script element.
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\') {
      out += "\\\\\\\\";
    } else if (c == '\'') {
      out += "\\'";
    } else if (c == '"') {
      out += "\\\\\"";
    } else if (c < 0x20) {
      char code[16];
      std::snprintf(code, sizeof code, "\\\\u%04x", c);
      out += code;
    } else if (c == '<' && p[1] == '/') {
      out += "<\\\\/";
      ++p;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += "\"";
  WriteText(out.c_str());
}
