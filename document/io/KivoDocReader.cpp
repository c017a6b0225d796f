#include "document/io/KivoDocReader.h"

#include "document/io/KivoDocWriter.h"
#include "foundation/QK_Error.h"

#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdio>
#include <cstring>

namespace {
const char* const kReaderDomain = "KivoDocReaderError";
}

// ================================================================================================
// QK_DocumentReader - defaults
// ================================================================================================

bool QK_DocumentReader::Parse(const char*, size_t, QK_Error**) { return false; }
bool QK_DocumentReader::ReadString(const char*, const char**, bool) { return false; }
bool QK_DocumentReader::ReadDouble(const char*, double*, bool) { return false; }
bool QK_DocumentReader::ReadFloat(const char*, float*, bool) { return false; }
bool QK_DocumentReader::ReadUInt(const char*, uint32_t*, bool) { return false; }
bool QK_DocumentReader::ReadInt(const char*, int32_t*, bool) { return false; }
bool QK_DocumentReader::ReadUInt8(const char*, uint8_t*, bool) { return false; }
bool QK_DocumentReader::ReadBool(const char*, bool*, bool) { return false; }
bool QK_DocumentReader::ValueAsString(const char**) { return false; }
bool QK_DocumentReader::ValueAsDouble(double*) { return false; }
bool QK_DocumentReader::ValueAsUInt(uint32_t*) { return false; }
bool QK_DocumentReader::ValueAsInt8(int8_t*) { return false; }
bool QK_DocumentReader::ReadObject(const char*, bool, ReaderBody<void()>) { return false; }
bool QK_DocumentReader::ReadCurrentObject(bool, ReaderBody<void()>) { return false; }
uint32_t QK_DocumentReader::ArraySize(const char*) { return 0; }
bool QK_DocumentReader::ReadArray(const char*, bool, ReaderBody<void(uint32_t)>) {
  return false;
}

// ================================================================================================
// Type checks
// ================================================================================================

const char* JSONTypeName(const rapidjson::Value& v) {
  if (v.IsBool()) return "BOOL";
  if (v.IsObject()) return "OBJECT";
  if (v.IsArray()) return "ARRAY";
  if (v.IsInt()) return "INT";
  if (v.IsUint()) return "UINT";
  if (v.IsDouble()) return "DOUBLE";
  if (v.IsString()) return "STRING";
  return "UNKNOWN";
}

static void expect(bool ok, const char* expected, const rapidjson::Value& v) {
  if (!ok) throw QK_DocumentReader::TypeMismatch{expected, JSONTypeName(v)};
}

void ExpectBool(const rapidjson::Value& v) { expect(v.IsBool(), "BOOL", v); }
void ExpectUInt(const rapidjson::Value& v) { expect(v.IsUint(), "UINT", v); }
void ExpectInt(const rapidjson::Value& v) { expect(v.IsInt(), "INT", v); }
// Only numbers written with a fraction or an exponent are floating point: 1 is not, 1.0 is.
void ExpectDouble(const rapidjson::Value& v) { expect(v.IsDouble(), "DOUBLE", v); }
void ExpectString(const rapidjson::Value& v) { expect(v.IsString(), "STRING", v); }
void ExpectArray(const rapidjson::Value& v) { expect(v.IsArray(), "ARRAY", v); }
void ExpectObject(const rapidjson::Value& v) { expect(v.IsObject(), "OBJECT", v); }

// ================================================================================================
// KivoDocReader - construction and parsing
// ================================================================================================

KivoDocReader::KivoDocReader() = default;

KivoDocReader::KivoDocReader(const SourceRootSet& roots, const char* documentPath)
    : fDocumentPath(documentPath ? documentPath : ""), fRoots(roots) {}

KivoDocReader::~KivoDocReader() = default;

namespace {
// Passes the parser's events on to the tree, and stops the parse when objects and arrays nest
// deeper than the reader takes: every reader of the tree, the message filler among them, can
// then walk it on the call stack.
struct DepthLimitedTree {
  rapidjson::Document& tree;
  unsigned depth = 0;

  bool Null() { return tree.Null(); }
  bool Bool(bool b) { return tree.Bool(b); }
  bool Int(int i) { return tree.Int(i); }
  bool Uint(unsigned i) { return tree.Uint(i); }
  bool Int64(int64_t i) { return tree.Int64(i); }
  bool Uint64(uint64_t i) { return tree.Uint64(i); }
  bool Double(double d) { return tree.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return tree.RawNumber(s, n, copy); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return tree.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return tree.Key(s, n, copy); }
  bool StartObject() { return ++depth <= KivoDocReader::kMaxDepth && tree.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth;
    return tree.EndObject(n);
  }
  bool StartArray() { return ++depth <= KivoDocReader::kMaxDepth && tree.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth;
    return tree.EndArray(n);
  }
};
}  // namespace

bool KivoDocReader::Parse(const char* text, size_t length, QK_Error** error) {
  fStack.clear();
  // A NUL byte ends the text. The parser reads the caller's bytes where they are; the stream
  // answers NUL at the end of the length.
  const void* nul = text ? std::memchr(text, 0, length) : nullptr;
  const size_t n = !text ? 0 : nul ? static_cast<const char*>(nul) - text : length;
  rapidjson::ParseResult result;
  bool tooDeep = false;
  const auto parse = [&](rapidjson::Document& tree) {
    rapidjson::MemoryStream bytes(text ? text : "", n);
    rapidjson::Reader reader;
    DepthLimitedTree limited{tree};
    result = reader.Parse<rapidjson::kParseDefaultFlags>(bytes, limited);
    tooDeep = limited.depth > kMaxDepth;
    return !result.IsError();
  };
  fTree.SetNull();
  fTree.Populate(parse);
  if (tooDeep) {
    // Deeper text (damaged, or made to be) is parsed again by the iterative parser, which keeps
    // it off the call stack; the readers that walk the tree refuse what nests too deeply.
    rapidjson::MemoryStream bytes(text ? text : "", n);
    fTree.ParseStream<rapidjson::kParseIterativeFlag>(bytes);
    result = fTree.HasParseError() ? rapidjson::ParseResult(fTree.GetParseError(), fTree.GetErrorOffset())
                                   : rapidjson::ParseResult();
  }
  if (result.IsError())
    return QK_MakeError(error, static_cast<int32_t>(result.Code()), "Failed to parse JSON document",
                        kReaderDomain);
  fStack.push_back({&fTree, "", nullptr});
  return true;
}

bool KivoDocReader::ParseMemoryStream(const KivoDocWriter& source, QK_Error** error) {
  if (source.HasDocumentPath())
    return QK_MakeError(error, -1, "Expected memory stream", kReaderDomain);
  if (source.Length() == 0) return QK_MakeError(error, -1, "memory stream empty", kReaderDomain);
  return Parse(source.Text(), source.Length(), error);
}

// ================================================================================================
// KivoDocReader - member reads
// ================================================================================================

void KivoDocReader::ThrowMissing(const char* name) {
  for (const Entry& e : fStack) std::fprintf(stderr, "%s/", e.name ? e.name : "");
  std::fprintf(stderr, "\n");
  fStack.clear();
  throw MissingParameter{name ? name : ""};
}

const rapidjson::Value* KivoDocReader::Member(const char* name, bool required) {
  const rapidjson::Value* found = nullptr;
  if (!fStack.empty() && fStack.back().value->IsObject() && name) {
    const size_t len = std::strlen(name);
    // Linear search in member order: the first member of that name wins.
    for (auto it = fStack.back().value->MemberBegin(); it != fStack.back().value->MemberEnd();
         ++it) {
      if (it->name.GetStringLength() == len && std::memcmp(it->name.GetString(), name, len) == 0) {
        found = &it->value;
        break;
      }
    }
  }
  if (!found && required) ThrowMissing(name);
  return found;
}

bool KivoDocReader::ReadString(const char* name, const char** out, bool required) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectString(*v);
  *out = v->GetString();
  return true;
}

bool KivoDocReader::ReadDouble(const char* name, double* out, bool required) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectDouble(*v);
  *out = v->GetDouble();
  return true;
}

bool KivoDocReader::ReadFloat(const char* name, float* out, bool required) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectDouble(*v);
  *out = static_cast<float>(v->GetDouble());
  return true;
}

bool KivoDocReader::ReadUInt(const char* name, uint32_t* out, bool required) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectUInt(*v);
  *out = v->GetUint();
  return true;
}

bool KivoDocReader::ReadInt(const char* name, int32_t* out, bool required) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectInt(*v);
  *out = v->GetInt();
  return true;
}

bool KivoDocReader::ReadUInt8(const char* name, uint8_t* out, bool required) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectUInt(*v);
  *out = static_cast<uint8_t>(v->GetUint() & 0xFF);
  return true;
}

bool KivoDocReader::ReadBool(const char* name, bool* out, bool required) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectBool(*v);
  *out = v->IsTrue();
  return true;
}

// ================================================================================================
// KivoDocReader - reads of the current value
// ================================================================================================

const rapidjson::Value& KivoDocReader::TopValue() const {
  static const rapidjson::Value kNull;
  return fStack.empty() ? kNull : *fStack.back().value;
}

bool KivoDocReader::ValueAsString(const char** out) {
  ExpectString(TopValue());
  *out = TopValue().GetString();
  return true;
}

bool KivoDocReader::ValueAsString(std::string* out) {
  ExpectString(TopValue());
  out->assign(TopValue().GetString(), TopValue().GetStringLength());
  return true;
}

bool KivoDocReader::ValueAsDouble(double* out) {
  ExpectDouble(TopValue());
  *out = TopValue().GetDouble();
  return true;
}

bool KivoDocReader::ValueAsFloat(float* out) {
  ExpectDouble(TopValue());
  *out = static_cast<float>(TopValue().GetDouble());
  return true;
}

bool KivoDocReader::ValueAsUInt(uint32_t* out) {
  ExpectUInt(TopValue());
  *out = TopValue().GetUint();
  return true;
}

bool KivoDocReader::ValueAsInt(int32_t* out) {
  ExpectInt(TopValue());
  *out = TopValue().GetInt();
  return true;
}

bool KivoDocReader::ValueAsInt8(int8_t* out) {
  ExpectInt(TopValue());
  *out = static_cast<int8_t>(static_cast<uint8_t>(TopValue().GetInt() & 0xFF));
  return true;
}

bool KivoDocReader::ValueAsBool(bool* out) {
  ExpectBool(TopValue());
  *out = TopValue().IsTrue();
  return true;
}

// ================================================================================================
// KivoDocReader - structure
// ================================================================================================

bool KivoDocReader::ReadObject(const char* name, bool required, ReaderBody<void()> body) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectObject(*v);
  fStack.push_back({v, name, fStack.back().value});
  if (body) body();
  fStack.pop_back();
  return true;
}

bool KivoDocReader::ReadCurrentObject(bool, ReaderBody<void()> body) {
  ExpectObject(TopValue());
  if (body) body();
  return true;
}

uint32_t KivoDocReader::ArraySize(const char* name) {
  const rapidjson::Value* v = Member(name, false);
  if (!v) return 0;
  ExpectArray(*v);
  return v->Size();
}

bool KivoDocReader::ReadArray(const char* name, bool required, ReaderBody<void(uint32_t)> body) {
  const rapidjson::Value* v = Member(name, required);
  if (!v) return false;
  ExpectArray(*v);
  fStack.push_back({v, name, fStack.back().value});
  for (rapidjson::SizeType i = 0; i < v->Size(); ++i) {
    fStack.push_back({&(*v)[i], "", v});
    if (body) body(i);
    fStack.pop_back();
  }
  fStack.pop_back();
  return true;
}

// ================================================================================================
// KivoDocReader - file references
// ================================================================================================

// Moved files: a reference that names no file falls back to a file of the same name beside the
// document.
static std::string besideDocument(const std::string& path, const std::string& documentPath) {
  if (kivo_path::FileExists(path) || documentPath.empty()) return path;
  const std::string folder = kivo_path::ParentFolder(documentPath);
  const std::string name = kivo_path::FileName(path);
  std::string candidate = folder;
  if (!(folder.size() && folder.back() == '/') && !(name.size() && name[0] == '/')) candidate += '/';
  candidate += name;
  if (!candidate.empty() && candidate.back() != '/' && kivo_path::FileExists(candidate))
    return candidate;
  return path;
}

std::string KivoDocReader::ResolvePath(const char* path, const char* rootName) {
  std::string p = kivo_path::ToSlashes(path ? path : "");
  if (HasDocumentPath() && !p.empty() && !kivo_path::IsAbsolute(p)) {
    ProjectRootScope scope(fRoots, fDocumentPath);
    p = fRoots.ResolveAgainstRoot(p, rootName);
  }
  return besideDocument(p, fDocumentPath);
}

bool KivoDocReader::ReadFileReference(const char* name, std::string* out) {
  return ReadObject(name, false, [&] {
    const char* path = nullptr;
    const char* relativeTo = nullptr;
    ReadString("path", &path, true);
    ReadString("relativeTo", &relativeTo, true);
    *out = ResolvePath(path, relativeTo);
  });
}

bool KivoDocReader::ValueAsFileReference(std::string* out) {
  bool stored = false;
  ReadCurrentObject(false, [&] {
    const char* path = nullptr;
    const char* relativeTo = nullptr;
    ReadString("path", &path, true);
    ReadString("relativeTo", &relativeTo, true);
    *out = ResolvePath(path, relativeTo);
    stored = true;
  });
  return stored;
}

bool KivoDocReader::ReadRelativePath(const char* name, std::string* out) {
  const char* text = nullptr;
  if (!ReadString(name, &text, false)) return false;
  std::string p = kivo_path::ToSlashes(text);
  if (HasDocumentPath() && !p.empty() && !kivo_path::IsAbsolute(p)) {
    ProjectRootScope scope(fRoots, fDocumentPath);
    p = fRoots.ResolveAgainstRoot(p, "Project");
  }
  *out = besideDocument(p, fDocumentPath);
  return true;
}
