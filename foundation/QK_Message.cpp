#include "foundation/QK_Message.h"

#include "foundation/QK_ConsoleError.h"
#include "foundation/QK_FileStream.h"
#include "foundation/QK_Handler.h"
#include "foundation/QK_MemStream.h"
#include "foundation/QK_Path.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include <algorithm>

namespace {

int clamp_byte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Nested messages deeper than this end reading: a damaged or hostile stream cannot exhaust the
// stack.
constexpr int kMaxNesting = 256;

// Reads a decimal int32 as sscanf's "%d" would (leading blanks, sign, digits) and advances the
// text; a text with no digits or a value outside int32 is not a number.
bool scan_int(const char*& text, int* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *out = static_cast<int>(v);
  text = p;
  return true;
}

// As sscanf with "%d %d ...": numbers in turn until one does not parse.
void scan_ints(const char* text, std::initializer_list<int*> outs) {
  for (int* out : outs) {
    int v;
    if (!scan_int(text, &v)) return;
    *out = v;
  }
}

}  // namespace

// ================================================================================================
// QK_Message - construction and copying
// ================================================================================================

QK_Message::QK_Message() : fCapacity(2), fKeys(new QK_String[2]), fValues(new Value[2]) {}

QK_Message::QK_Message(int32_t what) : QK_Message() { fWhat = what; }

QK_Message::QK_Message(const QK_Message& other) : QK_Message() { *this = other; }

QK_Message& QK_Message::operator=(const QK_Message& other) {
  if (this == &other) return *this;
  FreePairs();
  delete[] fKeys;
  delete[] fValues;
  fWhat = other.fWhat;
  fCapacity = other.fCapacity;
  fKeys = new QK_String[fCapacity];
  fValues = new Value[fCapacity];
  for (int32_t i = 0; i < other.fCount; ++i) {
    fKeys[i] = other.fKeys[i];
    fValues[i].text = other.fValues[i].text;
    if (other.fValues[i].message) fValues[i].message = new QK_Message(*other.fValues[i].message);
  }
  fCount = other.fCount;
  return *this;
}

QK_Message::~QK_Message() {
  FreePairs();
  delete[] fKeys;
  delete[] fValues;
}

void QK_Message::FreePairs() {
  for (int32_t i = 0; i < fCount; ++i) {
    delete fValues[i].message;
    fValues[i].message = nullptr;
    fValues[i].text.Set("");
    fKeys[i].Set("");
  }
  fCount = 0;
}

void QK_Message::Grow() {
  const int32_t capacity = fCapacity * 2;
  auto* keys = new QK_String[capacity];
  auto* values = new Value[capacity];
  for (int32_t i = 0; i < fCount; ++i) {
    keys[i] = fKeys[i];
    values[i].text = fValues[i].text;
    values[i].message = fValues[i].message;
    fValues[i].message = nullptr;
  }
  delete[] fKeys;
  delete[] fValues;
  fKeys = keys;
  fValues = values;
  fCapacity = capacity;
}

// ================================================================================================
// QK_Message - inspection
// ================================================================================================

const char* QK_Message::GetKeyName(int32_t index) const {
  return index >= 0 && index < fCount ? fKeys[index].Buffer() : "";
}

void QK_Message::SetKeyName(int32_t index, const char* key) {
  if (index >= 0 && index < fCount) fKeys[index].Set(key);
}

int32_t QK_Message::IndexOfKey(const char* key) const {
  if (!key) return -1;
  for (int32_t i = 0; i < fCount; ++i)
    if (fKeys[i].Equals(key)) return i;
  return -1;
}

bool QK_Message::HasPathList() const { return GetMessage("path") != nullptr; }

bool QK_Message::IsBoolValue(const char* key) const {
  QK_String text(GetString(key));
  text.ToLower();
  return text.Equals("true") || text.Equals("false");
}

bool QK_Message::IsIntValue(const char* key) const { return QK_String(GetString(key)).IsDigits(); }

bool QK_Message::IsFloatValue(const char* key) const {
  const char* text = GetString(key);
  if (!*text) return false;
  // strtod skips leading white space; what follows the number must be nothing.
  const char* end = text;
  return QK_ScanFloat(end, nullptr) && *end == 0;
}

// ================================================================================================
// QK_Message - setting
// ================================================================================================

int32_t QK_Message::SlotForKey(const char* key) {
  if (fCount == fCapacity) Grow();
  const int32_t index = IndexOfKey(key);
  if (index >= 0) return index;
  fKeys[fCount].Set(key);
  fValues[fCount].text.Set("");
  fValues[fCount].message = nullptr;
  return fCount++;
}

void QK_Message::Set(const char* key, const char* text) {
  if (!key) return;
  const int32_t index = SlotForKey(key);  // may move the arrays
  fValues[index].text.Set(text ? text : "");
}

void QK_Message::Set(const char* key, bool value) { Set(key, value ? "TRUE" : "FALSE"); }

void QK_Message::Set(const char* key, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  Set(key, text);
}

void QK_Message::Set(const char* key, float value) {
  Set(key, QK_String::FromFloat(value).Buffer());
}

void QK_Message::Set(const char* key, const rgb_color& c) {
  Set(key, QK_String::Format("%d %d %d %d", c.r, c.g, c.b, c.a).Buffer());
}

void QK_Message::Set(const char* key, const QK_Point& p) {
  Set(key, QK_String::Format("%d %d", p.x, p.y).Buffer());
}

void QK_Message::Set(const char* key, const QK_Vector2& v) {
  Set(key, (QK_String::FromFloat(v.x) + " " + QK_String::FromFloat(v.y)).Buffer());
}

void QK_Message::Set(const char* key, const QK_Vector3& v) {
  Set(key, (QK_String::FromFloat(v.x) + " " + QK_String::FromFloat(v.y) + " " +
            QK_String::FromFloat(v.z)).Buffer());
}

void QK_Message::Set(const char* key, const QK_Rect& r) {
  Set(key, QK_String::Format("%d %d %d %d", r.left, r.top, r.right, r.bottom).Buffer());
}

void QK_Message::SetMessage(const char* key, QK_Message* message) {
  if (!key) {
    if (message != this) delete message;
    return;
  }
  const int32_t index = SlotForKey(key);  // may move the arrays
  Value& value = fValues[index];
  value.text.Set("msg");
  if (value.message != message) delete value.message;
  value.message = message;
}

void QK_Message::SetPtr(const char* key, const void* pointer) {
  SetPtr(key, static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)));
}

void QK_Message::SetPtr(const char* key, int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  Set(key, text);
}

// ================================================================================================
// QK_Message - reading
// ================================================================================================

bool QK_Message::GetString(const char* key, const char** out) const {
  const int32_t i = IndexOfKey(key);
  if (i < 0) return false;
  if (out) *out = fValues[i].text.Buffer();
  return true;
}

const char* QK_Message::GetString(const char* key) const {
  const int32_t i = IndexOfKey(key);
  return i < 0 ? "" : fValues[i].text.Buffer();
}

bool QK_Message::GetStringCopy(const char* key, QK_String& out) const {
  const int32_t i = IndexOfKey(key);
  if (i < 0) return false;
  out = fValues[i].text;
  return true;
}

bool QK_Message::GetBool(const char* key, bool* out) const {
  const int32_t i = IndexOfKey(key);
  if (i < 0) return false;
  QK_String text(fValues[i].text);
  text.ToLower();
  if (out) *out = text.Equals("true") || text.Equals("1");
  return true;
}

bool QK_Message::GetInt(const char* key, int32_t* out) const {
  const int32_t i = IndexOfKey(key);
  if (i < 0) return false;
  int v;
  const char* text = fValues[i].text.Buffer();
  if (out && scan_int(text, &v)) *out = v;
  return true;
}

bool QK_Message::GetFloat(const char* key, float* out) const {
  const int32_t i = IndexOfKey(key);
  if (i < 0) return false;
  const char* text = fValues[i].text.Buffer();
  double v;
  if (out && QK_ScanFloat(text, &v)) *out = static_cast<float>(v);
  return true;
}

bool QK_Message::GetColor(const char* key, rgb_color* out) const {
  const int32_t i = IndexOfKey(key);
  if (i < 0) return false;
  // Components missing from the text keep their current value.
  int c[4] = {out ? out->r : 0, out ? out->g : 0, out ? out->b : 0, out ? out->a : 255};
  scan_ints(fValues[i].text.Buffer(), {&c[0], &c[1], &c[2], &c[3]});
  if (out) {
    out->r = static_cast<uint8_t>(clamp_byte(c[0]));
    out->g = static_cast<uint8_t>(clamp_byte(c[1]));
    out->b = static_cast<uint8_t>(clamp_byte(c[2]));
    out->a = static_cast<uint8_t>(clamp_byte(c[3]));
  }
  return true;
}

QK_Point QK_Message::GetPoint(const char* key) const {
  QK_Point p;
  scan_ints(GetString(key), {&p.x, &p.y});
  return p;
}

QK_Rect QK_Message::GetRect(const char* key) const {
  QK_Rect r;
  scan_ints(GetString(key), {&r.left, &r.top, &r.right, &r.bottom});
  return r;
}

namespace {

// As sscanf with "%f %f ...": numbers in turn until one does not parse; '.' whatever the locale.
void scan_floats(const char* text, std::initializer_list<float*> outs) {
  for (float* out : outs) {
    double v;
    if (!QK_ScanFloat(text, &v)) return;
    *out = static_cast<float>(v);
  }
}

}  // namespace

QK_Vector2 QK_Message::GetVector2(const char* key) const {
  QK_Vector2 v;
  scan_floats(GetString(key), {&v.x, &v.y});
  return v;
}

QK_Vector3 QK_Message::GetVector3(const char* key) const {
  QK_Vector3 v;
  scan_floats(GetString(key), {&v.x, &v.y, &v.z});
  return v;
}

void* QK_Message::GetPtr(const char* key) const {
  long long v = 0;
  if (std::sscanf(GetString(key), "%lld", &v) != 1) return nullptr;
  return reinterpret_cast<void*>(static_cast<intptr_t>(v));
}

QK_Handler* QK_Message::GetHandler(const char* key, const char* kind) const {
  return QK_FindLiveHandler(GetPtr(key), kind);
}

bool QK_Message::GetMessage(const char* key, QK_Message** out) const {
  QK_Message* message = GetMessage(key);
  if (!message) return false;
  if (out) *out = message;
  return true;
}

QK_Message* QK_Message::GetMessage(const char* key) const {
  const int32_t i = IndexOfKey(key);
  return i < 0 ? nullptr : fValues[i].message;
}

bool QK_Message::GetPath(const char* key, QK_Path& out, int32_t, void** platformData) const {
  if (platformData) *platformData = nullptr;
  const int32_t i = IndexOfKey(key);
  if (i < 0) return false;
  out.Set(fValues[i].text.Buffer());
  return true;
}

// ================================================================================================
// QK_Message - removing
// ================================================================================================

void QK_Message::Remove(const char* key) {
  const int32_t index = IndexOfKey(key);
  if (index < 0) return;
  delete fValues[index].message;
  for (int32_t i = index; i + 1 < fCount; ++i) {
    fKeys[i] = fKeys[i + 1];
    fValues[i].text = fValues[i + 1].text;
    fValues[i].message = fValues[i + 1].message;
  }
  --fCount;
  fKeys[fCount].Set("");
  fValues[fCount].text.Set("");
  fValues[fCount].message = nullptr;
}

void QK_Message::ClearKeys() { FreePairs(); }

const char* QK_Message::ClassName() const { return "QK_Message"; }

bool QK_Message::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Message") || QK_Object::IsKindOf(name);
}

// ================================================================================================
// QK_Message - stream and file form
// ================================================================================================

void QK_Message::CopyFrom(QK_Message& source) {
  if (&source == this) return;
  QK_MemStream stream;
  if (stream.OpenForWriting(128) != 0) return;
  source.WriteToStream(&stream, true);
  stream.Rewind();
  ReadFromStream(&stream);
}

void QK_Message::WriteToStream(QK_IoStream* stream, bool withWhat) {
  if (!stream) return;
  if (withWhat) {
    stream->WriteQuotedString("what");
    stream->WriteIndent();
    stream->WriteText(QK_String::Format("\"%d\"", fWhat).Buffer());
    stream->WriteNewline();
  }
  std::vector<int32_t> order(static_cast<size_t>(fCount));
  for (int32_t i = 0; i < fCount; ++i) order[static_cast<size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
    return std::strcmp(fKeys[a].Buffer(), fKeys[b].Buffer()) < 0;
  });
  for (const int32_t i : order) {
    // Quotes cannot stand inside a quoted field: the written copy drops them, the message keeps
    // them.
    QK_String key(fKeys[i]);
    key.RemoveChar('"');
    stream->WriteIndent();
    if (fValues[i].message) {
      stream->WriteQuotedString("QK_Message_submessage");
      stream->WriteText("\t");
      stream->WriteQuotedString(key.Buffer());
      stream->WriteNewline();
      fValues[i].message->WriteToStream(stream, withWhat);
    } else {
      QK_String value(fValues[i].text);
      value.RemoveChar('"');
      stream->WriteQuotedString(key.Buffer());
      stream->WriteText("\t");
      stream->WriteQuotedString(value.Buffer());
      stream->WriteNewline();
    }
  }
  stream->WriteIndent();
  stream->WriteQuotedString("QK_Message_end");
  stream->WriteText("\t");
  stream->WriteQuotedString("TRUE");
  stream->WriteNewline();
}

bool QK_Message::ReadFromStream(QK_IoStream* stream) {
  ClearKeys();
  if (!stream) return false;
  if (!ReadPairs(stream, 0)) {
    QK_ConsoleError("QK_Message: nested messages too deep, reading stopped");
    return false;
  }
  return true;
}

bool QK_Message::ReadPairs(QK_IoStream* stream, int depth) {
  QK_String key, value;
  while (stream->ReadString(key) && stream->ReadString(value)) {
    if (key.Equals("what")) {
      int v;
      const char* text = value.Buffer();
      if (scan_int(text, &v)) fWhat = v;
    } else if (key.Equals("QK_Message_end")) {
      return true;
    } else if (key.Equals("QK_Message_submessage")) {
      if (depth + 1 >= kMaxNesting) return false;
      auto* sub = new QK_Message;
      const bool ok = sub->ReadPairs(stream, depth + 1);
      SetMessage(value.Buffer(), sub);
      if (!ok) return false;
    } else {
      Set(key.Buffer(), value.Buffer());
    }
  }
  // A stream cut before its end marker keeps what was read.
  return true;
}

bool QK_Message::WriteFile(const char* path) {
  if (!path || !*path) return false;
  QK_FileStream file;
  if (file.Open(path, "w+") != 0) return false;
  if (fCount > 0) WriteToStream(&file, false);
  return file.CloseChecked();
}

bool QK_Message::ReadFile(const char* path) {
  QK_FileStream file;
  if (file.Open(path, "rb") != 0) return false;
  ReadFromStream(&file);
  file.Close();
  return true;
}
