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

void ThrowTypeMismatch(const char* expected, const rapidjson::Value& v) {
  throw QK_DocumentReader::TypeMismatch{expected, JSONTypeName(v)};
}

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

// Parses the stream into the tree with the recursive parser, or, past the depth limit, again
// with the iterative one, which keeps deep (damaged, or made to be) text off the call stack; the
// readers that walk the tree refuse what nests too deeply for them.
template <class Stream>
static rapidjson::ParseResult parse_into(rapidjson::Document& tree, const Stream& start) {
  rapidjson::ParseResult result;
  bool tooDeep = false;
  const auto parse = [&](rapidjson::Document& into) {
    Stream bytes = start;
    rapidjson::Reader reader;
    DepthLimitedTree limited{into};
    result = reader.Parse<rapidjson::kParseDefaultFlags>(bytes, limited);
    tooDeep = limited.depth > KivoDocReader::kMaxDepth;
    return !result.IsError();
  };
  tree.SetNull();
  tree.Populate(parse);
  if (tooDeep) {
    Stream bytes = start;
    tree.ParseStream<rapidjson::kParseIterativeFlag>(bytes);
    result = tree.HasParseError() ? rapidjson::ParseResult(tree.GetParseError(), tree.GetErrorOffset())
                                  : rapidjson::ParseResult();
  }
  return result;
}

bool KivoDocReader::Parse(const char* text, size_t length, QK_Error** error) {
  // A NUL byte ends the text. The parser reads the caller's bytes where they are: up to that
  // NUL, or to the end of the length, where the stream answers NUL.
  const void* nul = text ? std::memchr(text, 0, length) : nullptr;
  if (nul) return ParseTerminated(text, static_cast<const char*>(nul) - text, error);
  return Parsed(parse_into(fTree, rapidjson::MemoryStream(text ? text : "", text ? length : 0)), error);
}

bool KivoDocReader::ParseTerminated(const char* text, size_t, QK_Error** error) {
  return Parsed(parse_into(fTree, rapidjson::StringStream(text ? text : "")), error);
}

bool KivoDocReader::Parsed(const rapidjson::ParseResult& result, QK_Error** error) {
  fStack.clear();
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
  return ParseTerminated(source.Text(), source.Length(), error);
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

namespace {
// One of 64 bits for a member name, from its length and its first and last bytes.
inline uint64_t name_bit(const char* s, size_t len) {
  const unsigned h = len ? static_cast<unsigned>(len) * 31u + static_cast<unsigned char>(s[0]) * 7u +
                               static_cast<unsigned char>(s[len - 1])
                         : 0u;
  return uint64_t{1} << (h & 63u);
}

inline bool same_name(const rapidjson::Value& key, const char* name, size_t len) {
  if (key.GetStringLength() != len) return false;
  const char* s = key.GetString();
  if (len && (s[0] != name[0] || s[len - 1] != name[len - 1])) return false;
  return len <= 2 || std::memcmp(s, name, len) == 0;
}
}  // namespace

const rapidjson::Value* KivoDocReader::Member(const char* name, bool required) {
  const rapidjson::Value* found = nullptr;
  if (!fStack.empty() && fStack.back().value->IsObject() && name) {
    Entry& top = fStack.back();
    const rapidjson::Value& object = *top.value;
    const rapidjson::SizeType count = object.MemberCount();
    const size_t len = std::strlen(name);
    const uint64_t bit = name_bit(name, len);
    const auto members = object.MemberBegin();
    // The first member of that name wins: the search from the resume point stands only when no
    // member before it can carry the name.
    rapidjson::SizeType at = count;
    for (rapidjson::SizeType i = top.next; i < count; ++i)
      if (same_name(members[i].name, name, len)) {
        at = i;
        break;
      }
    if (top.passed & bit) {
      for (rapidjson::SizeType i = 0; i < top.next && i < count; ++i)
        if (same_name(members[i].name, name, len)) {
          at = i;
          break;
        }
    }
    if (at < count) {
      found = &members[at].value;
      for (; top.next <= at; ++top.next)
        top.passed |= name_bit(members[top.next].name.GetString(), members[top.next].name.GetStringLength());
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
  // One entry serves every element in turn.
  const size_t at = fStack.size();
  fStack.push_back({v, "", v});
  for (rapidjson::SizeType i = 0; i < v->Size(); ++i) {
    // The members of the object two elements on are fetched while this one is read: the tree
    // is walked once, and its objects are mostly not in the cache any more.
    if (i + 2 < v->Size() && (*v)[i + 2].IsObject() && (*v)[i + 2].MemberCount() > 0)
      __builtin_prefetch(&*(*v)[i + 2].MemberBegin());
    fStack.resize(at + 1);
    fStack[at] = {&(*v)[i], "", v};
    if (body) body(i);
  }
  fStack.resize(at - 1);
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
