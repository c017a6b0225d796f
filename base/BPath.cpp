// BPath - representation, styles, derived forms and the pure path operations.

#include "base/BPath.h"

#include "base/BPathUtils.h"

#include <strings.h>

#include <cstring>

namespace {

bool has_sep(const char* s) {
  return std::strchr(s, '/') || std::strchr(s, '\\');
}

bool ends_with_slash(const BString& s) {
  return !s.IsEmpty() && s[s.Length() - 1] == '/';
}

// Shortcut components are followed at most this often (a link cycle must end).
constexpr int kMaxShortcutSteps = 40;

}  // namespace

// ============================================================================================
// Construction
// ============================================================================================

BPath::BPath() {
  SetPath("", kPathNative);
}

BPath::BPath(const char* text, int32_t style, const char* rootFolder) {
  SetRootPath(rootFolder);
  SetPath(text, style);
}

BPath::BPath(const BString* text, int32_t style, const char* rootFolder) {
  SetRootPath(rootFolder);
  if (text)
    SetPath(text->String(), style);
  else
    SetPath("", kPathNative);
}

BPath::BPath(const uint8_t* pascalColonText, const char* rootFolder) {
  SetRootPath(rootFolder);
  if (pascalColonText) {
    const BString text(reinterpret_cast<const char*>(pascalColonText) + 1,
                       static_cast<size_t>(pascalColonText[0]));
    SetPath(text.String(), kPathColon);
  } else {
    SetPath("", kPathNative);
  }
}

BPath::BPath(const BPath& other) {
  SetRootPath(other.GetRootPath());
  SetPath(other.fPath.String(), kPathNative);
}

BPath& BPath::operator=(const BPath& other) {
  if (this != &other) {
    const BString text = other.fPath;
    SetRootPath(other.GetRootPath());
    SetPath(text.String(), kPathNative);
  }
  return *this;
}

BPath::~BPath() = default;

// ============================================================================================
// Changing the path
// ============================================================================================

void BPath::SetRootPath(const char* root) {
  if (!root) {
    fRoot.Empty();
    fHasRoot = false;
    return;
  }
  BString r = BToSlashes(root);
  while (r.Length() > 1 && r[r.Length() - 1] == '/')
    r.Truncate(r.Length() - 1);
  fRoot = r;
  fHasRoot = true;
}

void BPath::SetPath(const char* text, int32_t style) {
  const BString t(text);  // text may point into this path
  switch (style) {
    case kPathNative:
      fPath = BToSlashes(t.String());
      fRelative = fPath[0] != '/';
      break;
    case kPathColon: {
      fRelative = t.IsEmpty() || t[0] == ':';
      BString converted;
      BColonPathToWindows(t.String(), &converted);
      fPath = fRelative ? converted : BString("/") + converted;
      break;
    }
    case kPathSlash:
      fPath = t;
      fRelative = fPath[0] != '/';
      break;
    case kPathDetect:
      if (t.IsEmpty()) {
        SetPath("", kPathNative);
        return;
      }
      if (t[0] == ':' || (!has_sep(t.String()) && t.FindChar(':') >= 0))
        SetPath(t.String(), kPathColon);
      else
        SetPath(t.String(), kPathNative);
      return;
    default:
      fPath = t;
      break;
  }
  Rebuild(true);
}

void BPath::Rebuild(bool followShortcuts) {
  // Colon form.
  if (fRelative && fPath.IsEmpty())
    fColon = ":";
  else if (BWindowsPathToColon(fPath.String(), &fColon) != 0)
    fColon.Empty();

  // Resolved form: follow ".lnk" components one after another.
  fResolved = fPath;
  if (followShortcuts && fPath.Find(".lnk") >= 0) {
    BString work = fPath;
    size_t last = kNpos;
    for (int step = 0; step < kMaxShortcutSteps; ++step) {
      const size_t pos = work.FindAt(".lnk", 4, 0);
      if (pos == kNpos || pos == last)
        break;
      const BString prefix = work.Left(pos + 4);
      BString target;
      BResolveShortcut(prefix.String(), &target);
      if (target != prefix)
        work = target + work.Mid(pos + 4);
      last = pos;
    }
    fResolved = work;
  }

  // Native form.
  if (!fRelative) {
    fNative = fResolved;
    return;
  }
  BString native = fRoot;
  if (!native.IsEmpty() && !fPath.IsEmpty() && !ends_with_slash(native) && fPath[0] != '/')
    native += '/';
  native += fPath;
  fNative = native;
}

void BPath::AppendPath(const char* text, int32_t style, bool followShortcuts) {
  if (!text || !*text)
    return;
  BString t;
  if (style == kPathColon)
    BColonPathToWindows(text, &t);
  else if (style == kPathSlash)
    t = BString("/") + text;
  else
    t = BToSlashes(text);
  if (!fPath.IsEmpty()) {
    const bool pathSlash = ends_with_slash(fPath);
    const bool textSlash = !t.IsEmpty() && t[0] == '/';
    if (pathSlash && textSlash)
      fPath.Truncate(fPath.Length() - 1);
    else if (!pathSlash && !textSlash)
      fPath += '/';
  }
  fPath += t;
  Rebuild(followShortcuts);
}

void BPath::MoveUpOneFolder(BString* removed) {
  if (removed)
    removed->Empty();
  for (int pass = 0; pass < 2; ++pass) {
    while (fPath.Length() > 1 && ends_with_slash(fPath))
      SetPath(fPath.Left(fPath.Length() - 1).String(), kPathNative);
    if (fPath == "/")
      return;  // the file-system root has no parent
    const int32_t slash = fPath.FindChar('/', true);
    if (slash < 0) {
      if (!fRelative)
        return;
      if (fNative != fPath && !fNative.IsEmpty()) {
        const BString native = fNative;
        SetPath(native.String(), kPathNative);
        continue;  // again, on the absolute path
      }
      if (removed)
        *removed = fPath;
      SetPath("", kPathNative);
      return;
    }
    if (removed)
      *removed = fPath.Mid(static_cast<size_t>(slash) + 1);
    if (slash == 0) {
      const int32_t n = fNative.FindChar('/', true);
      const BString up = n > 0 ? fNative.Left(static_cast<size_t>(n)) : BString("/");
      SetPath(up.String(), kPathNative);
    } else {
      SetPath(fPath.Left(static_cast<size_t>(slash)).String(), kPathNative);
    }
    return;
  }
}

void BPath::SetExtension(const char* extension, bool replaceOld) {
  if (fPath.IsEmpty() || !extension)
    return;
  BString current;
  GetExtension(&current);
  if (current.CompareNoCase(extension) == 0)
    return;
  if (replaceOld) {
    const int32_t slash = fPath.FindChar('/', true);
    const size_t dot = fPath.FindLastChar('.');
    if (dot != kNpos && static_cast<int64_t>(dot) > slash)
      fPath.Truncate(dot);
  }
  fPath += '.';
  fPath += extension;
  Rebuild(true);
}

bool BPath::MakeRelativeToRoot() {
  if (fRelative || !fHasRoot || fRoot.IsEmpty())
    return false;
  const size_t n = fRoot.Length();
  if (strncasecmp(fNative.String(), fRoot.String(), n) != 0)
    return false;
  if (fNative.Length() == n) {
    const BString native = fNative;
    SetPath(native.String(), kPathNative);
    return true;
  }
  if (ends_with_slash(fRoot)) {
    SetPath(fNative.Mid(n).String(), kPathNative);
    return true;
  }
  if (fNative[n] != '/')
    return false;
  SetPath(fNative.Mid(n + 1).String(), kPathNative);
  return true;
}

void BPath::MakeUniqueName() {
  const BString tag = BString("_") + BMakeUniqueName();
  BString folder, name, ext;
  BSplitPath(fNative.IsEmpty() ? fPath.String() : fNative.String(), &folder, &name, &ext);
  SetPath(folder.String(), kPathNative);
  AppendPath((name + tag + "." + ext).String(), kPathNative, true);
}

// ============================================================================================
// Splitting and comparison
// ============================================================================================

void BPath::GetFolder(BString* out) const {
  if (out)
    BSplitPath(fPath.String(), out, nullptr, nullptr);
}

void BPath::GetFolderFullPath(BString* out) const {
  if (out)
    BSplitPath(fNative.IsEmpty() ? fPath.String() : fNative.String(), out, nullptr, nullptr);
}

void BPath::GetFileName(BString* out, bool withExtension) const {
  if (!out)
    return;
  if (fPath.IsEmpty()) {
    out->Empty();
    return;
  }
  BString name, ext;
  BSplitPath(fPath.String(), nullptr, &name, &ext);
  if (withExtension && !ext.IsEmpty())
    name += BString(".") + ext;
  *out = name;
}

void BPath::GetExtension(BString* out) const {
  if (out)
    BSplitPath(fPath.String(), nullptr, nullptr, out);
}

bool BPath::IsSamePath(const BPath& other) const {
  BString a = fNative, b = other.fNative;
  if (a.Length() > 1 && ends_with_slash(a))
    a.Truncate(a.Length() - 1);
  if (b.Length() > 1 && ends_with_slash(b))
    b.Truncate(b.Length() - 1);
  return a.CompareNoCase(b.String()) == 0;
}

bool BPath::IsInside(const BPath& folder, bool useStoredForm) const {
  BString f = (!useStoredForm || folder.fRelative) ? folder.fNative : folder.fPath;
  BString t = (!useStoredForm || fRelative) ? fNative : fPath;
  if (!ends_with_slash(f))
    f += '/';
  if (t.Length() > f.Length())
    t.Truncate(f.Length());
  else if (t.Length() + 1 == f.Length())
    t += '/';
  return t.CompareNoCase(f.String()) == 0;
}
