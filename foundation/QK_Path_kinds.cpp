// MIME types and document file kinds by extension.

#include "foundation/QK_Path.h"

#include "foundation/QK_DocumentFormats.h"

#include <cstring>

namespace {

const QK_DocumentFormat* format_of(int32_t id) {
  for (int32_t i = 0; i < QK_DocumentFormatCount; ++i)
    if (QK_DocumentFormatTable[i].fileType == id) return &QK_DocumentFormatTable[i];
  return nullptr;
}

struct MimeRow {
  const char* extensions[7];
  const char* type;
};

const MimeRow kMimeTypes[] = {
    {{"gif"}, "image/gif"},
    {{"jpg", "jpeg"}, "image/jpeg"},
    {{"png"}, "image/png"},
    {{"tga"}, "image/x-targa"},
    {{"bmp"}, "image/x-bmp"},
    {{"tif", "tiff"}, "image/tiff"},
    {{"psd"}, "image/x-photoshop"},
    {{"mov", "qt"}, "video/quicktime"},
    {{"mpg", "mpeg", "mp4", "m4v"}, "video/mpeg"},
    {{"avi"}, "video/x-msvideo"},
    {{"wav"}, "audio/x-wav"},
    {{"au", "snd"}, "audio/basic"},
    {{"aif", "aiff", "aifc"}, "audio/x-aiff"},
    {{"mp3", "mp2", "m4a", "m4p", "m4b", "aac"}, "audio/mpeg"},
    {{"mid", "midi"}, "audio/mid"},
    {{"ogg"}, "audio/ogg"},
    {{"flac"}, "audio/flac"},
    {{"ape"}, "audio/ape"},
};

}  // namespace

QK_String QK_Path::MimeType() const {
  QK_String ext = AfterLast('.');
  if (FindChar('.') < 0) ext.Set("");
  ext.ToLower();
  if (IsShortcut()) ext = ResolveShortcut().Extension();
  const char* e = ext.Buffer();
  if (ext.Equals("txt")) return QK_String("text/plain");
  if (QK_IsDocumentExtension(e)) return QK_String("application/x-vnd.qk_kivodoc");
  if (ext.Equals("kivostyle") || ext.Equals("brellestyle"))
    return QK_String("application/x-vnd.qk_kivostyledoc");
  if (QK_FileTypeExtension(5, false).Equals(e) || QK_FileTypeExtension(14, false).Equals(e))
    return QK_String("application/x-vnd.qk_kivoexportdoc");
  if (ext.Equals("json")) return QK_String("application/json");
  for (const MimeRow& row : kMimeTypes)
    for (const char* candidate : row.extensions)
      if (candidate && ext.Equals(candidate)) return QK_String(row.type);
  return QK_String("application/octet-stream");
}

QK_String QK_Path::MimeCategory() const { return MimeType().BeforeFirst('/'); }

QK_String QK_FileTypeExtension(int32_t id, bool withDot) {
  const QK_DocumentFormat* f = format_of(id);
  if (!f) return QK_String();
  QK_String ext(withDot ? "." : "");
  ext.Append(f->extension);
  return ext;
}

QK_String QK_FileTypePattern(int32_t id) {
  const QK_DocumentFormat* f = format_of(id);
  return f ? QK_String(f->pattern) : QK_String();
}

int32_t QK_FileTypeOfExtension(const char* extension) {
  if (!extension) return QK_FILE_TYPE_UNKNOWN;
  QK_String ext(extension[0] == '.' ? extension + 1 : extension);
  ext.ToLower();
  for (int32_t i = 0; i < QK_DocumentFormatCount; ++i)
    if (ext.Equals(QK_DocumentFormatTable[i].extension)) return QK_DocumentFormatTable[i].fileType;
  return QK_FILE_TYPE_UNKNOWN;
}

int32_t QK_FileTypeOfPath(const char* path) {
  return QK_FileTypeOfExtension(QK_Path(path).Extension().Buffer());
}

bool QK_FileTypeFlag(int32_t id) {
  const QK_DocumentFormat* f = format_of(id);
  return f && f->flags[1] != 0;
}

QK_Path QK_Path::ReplaceExtension(const char* path, const char* extension) {
  const QK_Path p(path);
  const int32_t slash = p.FindLast("/");
  const int32_t dot = p.FindLast(".");
  if (dot <= 0 || dot < slash) return p;
  QK_Path out(p.Left(dot));
  out.QK_String::AppendChar('.');
  out.QK_String::Append(extension);
  return out;
}

QK_Path QK_Path::WithFileType(const char* path, int32_t fileType) {
  const QK_Path p(path);
  const QK_DocumentFormat* f = format_of(fileType);
  if (!f || p.Extension().Equals(f->extension)) return p;
  return ReplaceExtension(path, f->extension);
}
