#include "document/io/KivoDocWriter.h"

#include "base/BFileReplacement.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The library's two writers append to one buffer; only the one the layout chose is ever used,
// so their container stacks never disagree.
struct KivoDocWriter::Impl {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> compact{buffer};
  rapidjson::PrettyWriter<rapidjson::StringBuffer> pretty{buffer};
  Impl() { pretty.SetIndent(' ', 2); }
};

KivoDocWriter::KivoDocWriter() : fImpl(std::make_unique<Impl>()) {}

KivoDocWriter::KivoDocWriter(const char* documentPath, const SourceRootSet& roots, bool pretty)
    : fImpl(std::make_unique<Impl>()),
      fPretty(pretty),
      fDocumentPath(documentPath ? documentPath : ""),
      fRoots(roots) {}

KivoDocWriter::~KivoDocWriter() = default;

// ================================================================================================
// KivoDocWriter - primitives
// ================================================================================================

#define KIVO_WRITE(call) (fPretty ? (void)fImpl->pretty.call : (void)fImpl->compact.call)

void KivoDocWriter::StartObject() { KIVO_WRITE(StartObject()); }
void KivoDocWriter::StartArray() { KIVO_WRITE(StartArray()); }
void KivoDocWriter::EndObject() { KIVO_WRITE(EndObject()); }
void KivoDocWriter::EndArray() { KIVO_WRITE(EndArray()); }

void KivoDocWriter::Key(const char* text) {
  if (!text) text = "";
  const auto n = static_cast<rapidjson::SizeType>(std::strlen(text));
  KIVO_WRITE(String(text, n));
}

void KivoDocWriter::WriteInt(int32_t v) { KIVO_WRITE(Int(v)); }
void KivoDocWriter::WriteUInt(uint32_t v) { KIVO_WRITE(Uint(v)); }
void KivoDocWriter::WriteBool(bool v) { KIVO_WRITE(Bool(v)); }

void KivoDocWriter::WriteNumber(double v) {
  const std::string text = FormatNumber(v);
  const auto n = static_cast<size_t>(text.size());
  KIVO_WRITE(RawValue(text.c_str(), n, rapidjson::kNumberType));
}

#undef KIVO_WRITE

std::string KivoDocWriter::FormatNumber(double x) {
  float a = static_cast<float>(x);
  if (std::isnan(a)) a = 0.0f;
  if (std::isinf(a)) a = 1000000.0f;
  const float b = a > 0.0f ? a + 0.5f : a - 0.5f;
  int32_t c = INT32_MIN;
  if (b < 2147483648.0f && b >= -2147483648.0f) c = static_cast<int32_t>(b);
  char text[400];
  if (std::fabs(a - static_cast<float>(c)) < 0.000001f) {
    std::snprintf(text, sizeof text, "%d.0", c);
    return text;
  }
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(a));
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '0') --n;
  std::string out(text, n);
  if (!out.empty() && out.back() == '.') out += '0';
  return out;
}

// ================================================================================================
// KivoDocWriter - members and composite values
// ================================================================================================

void KivoDocWriter::WriteIntMember(const char* name, int32_t v) { Key(name); WriteInt(v); }
void KivoDocWriter::WriteUIntMember(const char* name, uint32_t v) { Key(name); WriteUInt(v); }
void KivoDocWriter::WriteBoolMember(const char* name, bool v) { Key(name); WriteBool(v); }
void KivoDocWriter::WriteFloatMember(const char* name, float v) { Key(name); WriteNumber(v); }
void KivoDocWriter::WriteStringMember(const char* name, const char* v) { Key(name); Key(v); }
void KivoDocWriter::WriteDoubleValue(double v) { Key("modified"); WriteNumber(v); }

void KivoDocWriter::WriteObject(const char* name, const std::function<void(KivoDocWriter&)>& body) {
  if (name) Key(name);
  StartObject();
  if (body) body(*this);
  EndObject();
}

void KivoDocWriter::WriteArray(const char* name, const std::function<void(KivoDocWriter&)>& body) {
  if (name) Key(name);
  StartArray();
  if (body) body(*this);
  EndArray();
}

// ================================================================================================
// KivoDocWriter - file references
// ================================================================================================

void KivoDocWriter::WriteFileReference(const char* path) {
  const std::string p = path ? path : "";
  std::unique_ptr<ProjectRootScope> scope;
  if (HasDocumentPath()) scope = std::make_unique<ProjectRootScope>(fRoots, fDocumentPath);
  const auto [rootName, relative] = fRoots.FindRootFor(p);
  StartObject();
  WriteStringMember("relativeTo", rootName.c_str());
  WriteStringMember("path", kivo_path::ToSlashes(relative).c_str());
  EndObject();
}

void KivoDocWriter::WriteRelativePath(const char* path) {
  std::string p = path ? path : "";
  if (p.size() >= 3 && kivo_path::IsAbsolute(p) && HasDocumentPath()) {
    const std::string folder = kivo_path::ParentFolder(p);
    const std::string docFolder = kivo_path::ParentFolder(fDocumentPath);
    if (folder.compare(0, docFolder.size(), docFolder) == 0) {
      p.erase(0, docFolder.size());
      if (!p.empty() && (p[0] == '/' || p[0] == '\\')) p.erase(0, 1);
    }
  }
  Key(kivo_path::ToSlashes(p).c_str());
}

// ================================================================================================
// KivoDocWriter - handing out the text
// ================================================================================================

const char* KivoDocWriter::Text() const { return fImpl->buffer.GetString(); }
size_t KivoDocWriter::Length() const { return fImpl->buffer.GetSize(); }

void KivoDocWriter::WriteRoot(const std::function<void(const char*, size_t)>& fn) const {
  if (fn) fn(Text(), Length());
}

int32_t KivoDocWriter::SaveToFile(const char* path) const {
  if (!path || !*path) return -3;
  BFileReplacement file;
  FILE* f = file.Open(path) ? file.Stream() : nullptr;
  if (!f) return -6;
  // The file format keeps the line ends of the original platform's text mode: CR LF.
  const char* text = Text();
  const size_t n = std::strlen(text);
  bool ok = true;
  size_t start = 0;
  for (size_t i = 0; i <= n && ok; ++i) {
    if (i == n || text[i] == '\n') {
      if (i > start) ok = std::fwrite(text + start, 1, i - start, f) == i - start;
      if (ok && i < n) ok = std::fwrite("\r\n", 1, 2, f) == 2;
      start = i + 1;
    }
  }
  return ok && file.Commit() ? 0 : -6;
}

void KivoDocWriter::CopyTextFrom(const KivoDocWriter& other) {
  if (&other == this) return;
  fImpl->buffer.Clear();
  const size_t n = other.Length();
  std::memcpy(fImpl->buffer.Push(n), other.Text(), n);
}
