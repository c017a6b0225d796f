#pragma once
// KivoDocWriter - the one object through which the program writes JSON: projects, layers,
// channels, meshes, styles, clipboard copies, state snapshots and settings files. The text is
// built in memory in one of two layouts fixed at construction (compact, or pretty with two
// spaces per level); every floating-point value is formatted by FormatNumber.

#include "document/io/SourceRoot.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct QK_Vector2;
struct QK_Vector3;
struct QK_ColorVector;
struct rgb_color;

class KivoDocWriter {
 public:
  // Compact layout, no document path, no source roots.
  KivoDocWriter();
  // documentPath may be null (a writer that writes no document file); roots are copied.
  KivoDocWriter(const char* documentPath, const SourceRootSet& roots, bool pretty);
  ~KivoDocWriter();
  KivoDocWriter(const KivoDocWriter&) = delete;
  KivoDocWriter& operator=(const KivoDocWriter&) = delete;

  bool IsPretty() const { return fPretty; }
  // Empty for writers of in-memory copies; a writer with a path writes in "file mode".
  const std::string& DocumentPath() const { return fDocumentPath; }
  bool HasDocumentPath() const { return !fDocumentPath.empty(); }
  SourceRootSet& Roots() { return fRoots; }

  // Primitives: each writes the separator its position needs first.
  void StartObject();
  void StartArray();
  void EndObject();
  void EndArray();
  // A quoted, escaped string: member names and string values alike.
  void Key(const char* text);
  void WriteString(const char* text) { Key(text); }
  void WriteInt(int32_t v);
  void WriteUInt(uint32_t v);
  void WriteBool(bool v);
  void WriteFloat(float v) { WriteNumber(v); }
  // A number value, written as the text of FormatNumber.
  void WriteNumber(double v);

  // Members: the name, then the value.
  void WriteIntMember(const char* name, int32_t v);
  void WriteUIntMember(const char* name, uint32_t v);
  void WriteBoolMember(const char* name, bool v);
  void WriteFloatMember(const char* name, float v);
  void WriteStringMember(const char* name, const char* v);
  // The member "modified" with a number (the project's modification time).
  void WriteDoubleValue(double v);
  // name may be null (array elements and the root): Start, the callback, End.
  void WriteObject(const char* name, const std::function<void(KivoDocWriter&)>& body);
  void WriteArray(const char* name, const std::function<void(KivoDocWriter&)>& body);

  // One object value each; the caller writes the member name first.
  void WriteVector2(const QK_Vector2& v);
  void WriteVector3(const QK_Vector3& v);
  void WriteColor(const rgb_color& c);      // bytes as integers
  void WriteColorF(const QK_ColorVector& c);  // floats as stored
  void WritePoint(int32_t x, int32_t y);
  void WriteRect(int32_t left, int32_t top, int32_t right, int32_t bottom);  // "top" first

  // {"relativeTo": root name, "path": relative path with '/'}.
  void WriteFileReference(const char* path);
  // One string value: the path relative to the document's folder where it lies there.
  void WriteRelativePath(const char* path);

  // The text written so far (not NUL-terminated in the count).
  const char* Text() const;
  size_t Length() const;
  // Calls fn with the text and its length (the text carries a NUL after its last byte).
  void WriteRoot(const std::function<void(const char*, size_t)>& fn) const;
  // Writes the text to a file, line feeds as CR LF; replaces the file only once the text is
  // complete on disk. 0 on success, -3 for a missing path, -6 when the file cannot be written.
  [[nodiscard]] int32_t SaveToFile(const char* path) const;
  // Replaces this writer's text with a copy of the other's.
  void CopyTextFrom(const KivoDocWriter& other);

  // The number text of every float value: float precision, NaN 0, infinities 1000000, whole
  // values as "%d.0", others with six decimals and trailing zeros cut.
  static std::string FormatNumber(double x);

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
  bool fPretty = false;
  std::string fDocumentPath;
  SourceRootSet fRoots;
};
