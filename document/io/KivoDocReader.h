#pragma once
// QK_DocumentReader and KivoDocReader - the JSON reading context. A loader parses one text and
// hands the reader to the model's read operations, which walk the tree by member names: typed
// reads of members of the current object, entering a named object or array with a body that
// runs while that value is current, and reads of the current value itself.
//
// Errors: a required member that is absent throws MissingParameter, a value of the wrong JSON
// type throws TypeMismatch. Both end the reading of the whole text; the load dispatcher holds the
// one catch and turns them into a QK_Error.

#include "document/io/SourceRoot.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

class QK_Error;
class QK_String;
struct QK_Vector2;
struct QK_Vector3;
struct QK_ColorVector;
struct rgb_color;
class KivoDocWriter;
class QK_Message;
class QK_Point;
class QK_Rect;

// A view of the callable that a structure read runs as its body: nothing is copied or allocated
// per call. The callable lives at least as long as the call it is passed to; null runs nothing.
template <class Sig>
class ReaderBody;
template <class R, class... A>
class ReaderBody<R(A...)> {
 public:
  ReaderBody(std::nullptr_t = nullptr) {}
  template <class F, class = std::enable_if_t<!std::is_same<std::decay_t<F>, ReaderBody>::value &&
                                              !std::is_same<std::decay_t<F>, std::nullptr_t>::value>>
  ReaderBody(F&& f)
      : fObject(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        fCall([](void* o, A... a) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...);
        }) {}
  explicit operator bool() const { return fCall != nullptr; }
  R operator()(A... a) const { return fCall(fObject, std::forward<A>(a)...); }

 private:
  void* fObject = nullptr;
  R (*fCall)(void*, A...) = nullptr;
};

class QK_DocumentReader {
 public:
  struct MissingParameter {
    std::string name;
  };
  struct TypeMismatch {
    std::string expected;
    std::string found;
  };
  struct BadHeader {
    std::string name;
  };

  virtual ~QK_DocumentReader() = default;

  // Every default answers false (0 for ArraySize) and runs no body.
  virtual bool Parse(const char* text, size_t length, QK_Error** error);
  virtual bool ReadString(const char* name, const char** out, bool required);
  virtual bool ReadDouble(const char* name, double* out, bool required);
  virtual bool ReadFloat(const char* name, float* out, bool required);
  virtual bool ReadUInt(const char* name, uint32_t* out, bool required);
  virtual bool ReadInt(const char* name, int32_t* out, bool required);
  virtual bool ReadUInt8(const char* name, uint8_t* out, bool required);
  virtual bool ReadBool(const char* name, bool* out, bool required);
  virtual bool ValueAsString(const char** out);
  virtual bool ValueAsDouble(double* out);
  virtual bool ValueAsUInt(uint32_t* out);
  virtual bool ValueAsInt8(int8_t* out);
  virtual bool ReadObject(const char* name, bool required, ReaderBody<void()> body);
  virtual bool ReadCurrentObject(bool flag, ReaderBody<void()> body);
  virtual uint32_t ArraySize(const char* name);
  virtual bool ReadArray(const char* name, bool required, ReaderBody<void(uint32_t)> body);
};

// "BOOL", "OBJECT", "ARRAY", "INT", "UINT", "DOUBLE", "STRING" or "UNKNOWN".
const char* JSONTypeName(const rapidjson::Value& v);
// Throws TypeMismatch(expected, the name of v's type).
[[noreturn]] void ThrowTypeMismatch(const char* expected, const rapidjson::Value& v);

// Type checks of one JSON value; each throws TypeMismatch(expected, found) on a mismatch.
inline void ExpectBool(const rapidjson::Value& v) { if (!v.IsBool()) ThrowTypeMismatch("BOOL", v); }
inline void ExpectUInt(const rapidjson::Value& v) { if (!v.IsUint()) ThrowTypeMismatch("UINT", v); }
inline void ExpectInt(const rapidjson::Value& v) { if (!v.IsInt()) ThrowTypeMismatch("INT", v); }
// Only numbers written with a fraction or an exponent are floating point: 1 is not, 1.0 is.
inline void ExpectDouble(const rapidjson::Value& v) { if (!v.IsDouble()) ThrowTypeMismatch("DOUBLE", v); }
inline void ExpectString(const rapidjson::Value& v) { if (!v.IsString()) ThrowTypeMismatch("STRING", v); }
inline void ExpectArray(const rapidjson::Value& v) { if (!v.IsArray()) ThrowTypeMismatch("ARRAY", v); }
inline void ExpectObject(const rapidjson::Value& v) { if (!v.IsObject()) ThrowTypeMismatch("OBJECT", v); }

class KivoDocReader : public QK_DocumentReader {
 public:
  KivoDocReader();
  // Copies the roots; documentPath may be null (a reader of an in-memory copy).
  KivoDocReader(const SourceRootSet& roots, const char* documentPath);
  ~KivoDocReader() override;

  // Parses at most length bytes where they lie (a NUL after the root value ends the text). On
  // failure: false, and a QK_Error in "KivoDocReaderError" with the parser's error code.
  // ReadMessage refuses objects nested deeper than kMaxDepth.
  static constexpr unsigned kMaxDepth = 512;
  bool Parse(const char* text, size_t length, QK_Error** error) override;
  // The same for a text whose byte at length is a NUL (a std::string's, a writer's): the parser
  // then needs no bound of its own.
  bool ParseTerminated(const char* text, size_t length, QK_Error** error);
  bool Parse(const std::string& text, QK_Error** error) {
    return ParseTerminated(text.c_str(), text.size(), error);
  }
  // Parses what a writer wrote into memory; a writer with a document path is refused.
  bool ParseMemoryStream(const KivoDocWriter& source, QK_Error** error);

  bool ReadString(const char* name, const char** out, bool required) override;
  bool ReadDouble(const char* name, double* out, bool required) override;
  bool ReadFloat(const char* name, float* out, bool required) override;
  bool ReadUInt(const char* name, uint32_t* out, bool required) override;
  bool ReadInt(const char* name, int32_t* out, bool required) override;
  bool ReadUInt8(const char* name, uint8_t* out, bool required) override;
  bool ReadBool(const char* name, bool* out, bool required) override;
  bool ValueAsString(const char** out) override;
  bool ValueAsDouble(double* out) override;
  bool ValueAsUInt(uint32_t* out) override;
  bool ValueAsInt8(int8_t* out) override;
  bool ReadObject(const char* name, bool required, ReaderBody<void()> body) override;
  bool ReadCurrentObject(bool flag, ReaderBody<void()> body) override;
  uint32_t ArraySize(const char* name) override;
  bool ReadArray(const char* name, bool required, ReaderBody<void(uint32_t)> body) override;

  // Reads of the current value; a wrong type throws.
  bool ValueAsString(std::string* out);
  bool ValueAsString(QK_String* out);
  bool ValueAsFloat(float* out);
  bool ValueAsInt(int32_t* out);
  bool ValueAsBool(bool* out);
  // The current value (top of the value stack).
  const rapidjson::Value& TopValue() const;

  // Composite reads: optional, false when the object or one member is absent; the output is
  // written only when every member was read (ReadColor writes as it goes).
  bool ReadVector2(const char* name, QK_Vector2* out);
  bool ReadVector3(const char* name, QK_Vector3* out);
  bool ReadColor(const char* name, rgb_color* out);
  bool ReadPoint(const char* name, QK_Point* out);
  // "psd_layer_bounds": "left", "top", "right", "bottom".
  bool ReadLayerBounds(QK_Rect* out);
  // Fills the message from the named object's members in order (nested objects become owned
  // sub-messages); "what" is not read. An object nested deeper than kMaxDepth throws
  // TypeMismatch ("OBJECT", "DEPTH") and leaves the message as it was.
  bool ReadMessage(const char* name, QK_Message* out);
  // Reads and discards the named string; the bookmark stays null.
  bool ReadBookmark(const char* name, void** bookmark);
  bool ValueAsColorVector(QK_ColorVector* out);
  bool ValueAsVector2(QK_Vector2* out);
  bool ValueAsVector3(QK_Vector3* out);

  // File references. Paths come back with '/' separators.
  std::string ResolvePath(const char* path, const char* rootName);
  bool ReadFileReference(const char* name, std::string* out);
  bool ValueAsFileReference(std::string* out);
  bool ReadRelativePath(const char* name, std::string* out);

  // Load state.
  const std::string& DocumentPath() const { return fDocumentPath; }
  bool HasDocumentPath() const { return !fDocumentPath.empty(); }
  SourceRootSet& Roots() { return fRoots; }
  uint8_t fInMemoryCopy = 0;
  int32_t fVersion = 0;
  int32_t fRevision = 0;

 private:
  struct Entry {
    const rapidjson::Value* value;
    const char* name;
    const rapidjson::Value* parent;
    // Member lookups go on from the member after the last one found, since members are mostly
    // read in the order they were written; passed holds a bit per name signature of every
    // member before that point, so a name whose bit is clear cannot occur there.
    rapidjson::SizeType next = 0;
    uint64_t passed = 0;
  };
  // The member of the current object, or null; a missing required member throws.
  const rapidjson::Value* Member(const char* name, bool required);
  [[noreturn]] void ThrowMissing(const char* name);
  bool Parsed(const rapidjson::ParseResult& result, QK_Error** error);

  rapidjson::Document fTree;
  std::vector<Entry> fStack;
  std::string fDocumentPath;
  SourceRootSet fRoots;
};
