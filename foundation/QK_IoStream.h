#pragma once

#include "foundation/QK_Color.h"
#include "foundation/QK_Object.h"
#include "foundation/QK_String.h"
#include "foundation/QK_Vector.h"

#include <cstdint>

class QK_Path;
class QK_Point;
class QK_Rect;

// Abstract byte stream and owner of the whitespace-separated text token format of the legacy
// documents, styles and settings files. Concrete streams (QK_FileStream, QK_MemStream) move the
// bytes; the rules of the format (numbers, quoted strings, relative paths) are here.
//
// Numbers are written and read with '.' as the decimal point whatever the process locale; the
// locale is never changed. White space is the "C" set; a failed read returns false and leaves a
// number output as it was.
class QK_IoStream : public QK_Object {
 public:
  QK_IoStream();
  ~QK_IoStream() override;
  QK_IoStream(const QK_IoStream&) = delete;
  QK_IoStream& operator=(const QK_IoStream&) = delete;

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

  // --- operations of the concrete streams
  virtual bool IsFileBased() const;  // relative paths refer to the folder of the stream's file
  virtual bool IsOpen() const;
  virtual void Close();
  virtual void SavePosition();
  virtual void RestorePosition();
  virtual void Rewind();
  virtual int32_t Length();
  virtual int32_t Position();
  virtual void Seek(int32_t offset);
  virtual bool AtEnd();
  virtual int32_t ReadBytes(char* destination, int32_t count);
  virtual bool SkipLine();  // past the next CR or LF
  virtual bool SkipToChar(char c);
  virtual bool ReadChar(char* out);
  virtual bool ReadInt(int32_t* out);
  virtual bool ReadUInt(uint32_t* out);
  virtual bool ReadFloat(float* out);
  virtual bool ReadBool(bool* out);
  // `size` counts the destination bytes with the terminator.
  virtual bool ReadToken(int32_t size, char* destination);
  virtual bool ReadQuotedString(int32_t size, char* destination);
  virtual bool ReadLine(int32_t size, char* destination);
  virtual int32_t Write(const char* data, int32_t count);
  // The path of the stream's file, or null.
  virtual const char* FilePath() const;

  // --- typed readers: true when every component was read; only then is the output written
  bool ReadPoint(QK_Point& p);
  bool ReadRect(QK_Rect& r);
  bool ReadVector2(QK_Vector2& v);
  bool ReadVector3(QK_Vector3& v);
  bool ReadColor(rgb_color& c);  // four integers, each clamped to 0..255
  bool ReadColorVector(QK_ColorVector& c);
  // One quoted string of any length up to 4 MiB; the token buffer grows for long strings.
  bool ReadString(QK_String& s);
  // One quoted path, '\' turned into '/', resolved against the folder of the stream's file.
  bool ReadPath(QK_Path& path);
  // The 1-based line number of the current position.
  int32_t CountLines();

  // --- writers: no separators added; nothing while fReading
  void WriteInt(int32_t v);
  void WriteFloat(float v);  // by the number rule (QK_FormatTokenFloat)
  void WriteText(const char* text);
  void WriteNewline();  // one LF (a text-mode file stream stores CR LF)
  void WriteIndent();   // fIndent tabs
  void WritePoint(const QK_Point& p);
  void WriteRect(const QK_Rect& r);
  void WriteVector2(const QK_Vector2& v);
  void WriteVector3(const QK_Vector3& v);
  void WriteColor(const rgb_color& c);
  void WriteColorVector(const QK_ColorVector& c);
  void WriteQuotedString(const char* text);
  // Quoted, relative to the folder of the stream's file when it lies in or below it. A path
  // holding a control character (a line end would come back changed, and the format has no
  // escape for it) is refused: the empty path is written in its place.
  void WritePath(const char* path);

  // --- JSON for a single-quoted script string literal; members end in ",\" + LF
  void WriteJSONKey(const char* name);
  void WriteJSONInt(const char* name, int32_t v, bool more);
  void WriteJSONBool(const char* name, bool v);
  void WriteJSONVector2(const char* name, const QK_Vector2& v);
  void WriteJSONBackColor(const rgb_color& c);
  void WriteJSONString(const char* text);

  bool fReading = false;  // every write does nothing while set
  bool fSkipSceneLoad = false;
  bool fSkipSceneSave = false;
  int32_t fVersion = 1;
  bool fEscapeQuotes = true;
  int32_t fIndent = 0;
  int32_t fTokenSize = 65536;
  char fTokenFormat[68] = "%65534s";  // the conversion for one token of fTokenSize - 2 bytes
  char* fToken = nullptr;               // fTokenSize bytes
  QK_String fErrorText;    // the first read error

  static constexpr int32_t kMaxTokenSize = 0x400000;

 protected:
  // Set by ReadQuotedString implementations when a read failed only because the destination was
  // too small, so that ReadString grows its buffer for that case alone.
  bool fQuotedTooLong = false;
};

// The number rule of the token format: NaN as 0, infinities as 1000000, values within 1e-6 of an
// integer as that integer, else "%f" without trailing zeros (the point stays). Writes into `out`
// (at least kTokenFloatRoom bytes, room for any double) and returns the length.
constexpr int32_t kTokenFloatRoom = 320;
int32_t QK_FormatTokenFloat(double v, char* out);
