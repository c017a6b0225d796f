// Geometry files on disk: locating and reading under the geometry-reading lock, the axis-cross
// placeholder, and OBJ writing.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/BFile.h"
#include "base/BFileSearch.h"
#include "base/BMemBlock.h"
#include "base/BMutex.h"
#include "base/BPathUtils.h"
#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/GEOMFile.h"
#include "engine/geometry/GEOM_p.h"

namespace {

// Held around locating, opening and parsing a geometry file: the file search and the allocator
// it uses are entered by one geometry reader at a time.
BMutex& geometry_read_lock() {
  static BMutex lock;
  return lock;
}

constexpr int32_t kReadFlags = 0x001;
constexpr int32_t kWriteFlags = 0x202;

struct FileCloser {
  void operator()(BFile* f) const {
    if (f)
      f->Close();
    delete f;
  }
};
using FilePtr = std::unique_ptr<BFile, FileCloser>;

FilePtr open_for_reading(const BString& path) {
  return FilePtr(BOpenFile(path.String(), kReadFlags, BGetCompressFiles()));
}

// '/' paths; colon content paths and '\' separators from files written on Windows converted.
BString engine_path(const char* path) {
  if (!path)
    return BString();
  if (path[0] == ':') {
    BString converted;
    BColonPathToWindows(path, &converted);
    return converted;
  }
  return BToSlashes(path);
}

// The obj/obz twin of path, or false when its extension has none.
bool twin_path(const BString& path, BString* twin) {
  const char* text = path.String();
  const char* dot = std::strrchr(text, '.');
  if (!dot || std::strchr(dot, '\\') || std::strchr(dot, '/'))
    return false;
  const char* ext = dot + 1;
  if (std::strcmp(ext, "obj") != 0 && std::strcmp(ext, "obz") != 0)
    return false;
  *twin = path;
  BReplaceFileExtension(twin, std::strcmp(ext, "obj") == 0 ? "obz" : "obj");
  return true;
}

// The OBJ text is built in a buffer and handed to the file in large pieces; every number is
// formatted as the "C" locale prints it.
class ObjWriter {
 public:
  explicit ObjWriter(BFile* file) : fFile(file) { fBuffer.reserve(kChunk + 256); }

  void Text(const char* s) { fBuffer.append(s); }
  void Text(const char* s, size_t n) { fBuffer.append(s, n); }
  void Char(char c) { fBuffer.push_back(c); }
  // "%f": six decimals.
  void Float(float v) {
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v),
                                 std::chars_format::fixed, 6);
    fBuffer.append(buf, r.ptr);
  }
  // "%ld" and "%d".
  void Int(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    fBuffer.append(buf, r.ptr);
  }
  // False once a write failed.
  bool Flush(bool force) {
    if (!fOk || (!force && fBuffer.size() < kChunk))
      return fOk;
    if (!fBuffer.empty() && !fFile->Printf("%s", fBuffer.c_str()))
      fOk = false;
    fBuffer.clear();
    return fOk;
  }

 private:
  static constexpr size_t kChunk = 1 << 16;
  BFile* fFile;
  std::string fBuffer;
  bool fOk = true;
};

// The smoothing word as the number whose "s" line reads back as it: the position of its lowest
// set bit, "off" for no smoothing.
void write_smoothing(ObjWriter* w, int32_t word) {
  w->Text("s ");
  if (word == 0) {
    w->Text("off");
  } else {
    int n = 0;
    while (!((static_cast<uint32_t>(word) >> n) & 1u))
      ++n;
    w->Int(n);
  }
  w->Char('\n');
}

}  // namespace

// ============================================================================================
// Reading
// ============================================================================================

GEOM* GEOM_ReadGeometryFile(const char* path, GEOM_OBJProgress progress, BString* usedPath) {
  BMutexLocker hold(geometry_read_lock());
  BString located = engine_path(path);
  BFileSearch::LocateFile(&located, kSearchGeometry, true, true, true);
  FilePtr file = open_for_reading(located);
  if (!file) {
    BString twin;
    if (!twin_path(located, &twin))
      return nullptr;
    file = open_for_reading(twin);
    if (!file)
      return nullptr;
  }
  GEOM* g = GEOM_ParseOBJ(file.get(), progress);
  file.reset();
  if (g) {
    if (g->NumMaterials() == 0)
      g->FindOrAddMaterial("Preview");
    g->PurgeMaterials();
  }
  if (usedPath)
    *usedPath = located;
  return g;
}

GEOM* GEOM_MakeAxisCross(float h) {
  GEOM* g = GEOM_CreateWithGroups(32);
  if (!g)
    return nullptr;
  const VERTEX v[6] = {{0, -h, 0}, {0, h, 0}, {0, 0, -h}, {0, 0, h}, {-h, 0, 0}, {h, 0, 0}};
  bool ok = g->verts && geom::set_count(g->verts, 0) && geom::append(g->verts, v, 6);
  if (ok)
    g->numbVerts = 6;
  for (int32_t axis = 0; ok && axis < 3; ++axis) {
    const int32_t ends[2] = {2 * axis, 2 * axis + 1};
    ok = GEOM_AddPolygon(g, ends, 2, nullptr, 0, kGEOM_Line, nullptr, 0, nullptr, 0) == 1;
  }
  if (!ok || g->FindOrAddMaterial("Preview") < 0) {
    GEOM_Delete(g);
    return nullptr;
  }
  return g;
}

GEOM* GEOM_StripTexturesAndNormals(GEOM* g) {
  if (!g)
    return nullptr;
  g->FreeTexture();
  if (g->numbVNormals > 1) {
    if (VERTEX* one = geom::new_block<VERTEX>(1)) {
      one[0] = VERTEX(0, 0, 1);
      geom::dispose(g->normals);
      g->normals = one;
      g->numbVNormals = 1;
    }
  }
  GEOM_RepairIndices(g);
  return g;
}

// ============================================================================================
// Writing
// ============================================================================================

bool GEOM_WriteOBJ(const char* path, GEOM* g) {
  if (!g || !path)
    return false;
  GEOM_RepairIndices(g);
  const BString target = engine_path(path);
  FilePtr file(BOpenFile(target.String(), kWriteFlags, BGetCompressFiles()));
  if (!file)
    return false;
  ObjWriter w(file.get());
  w.Text("#\t\tnumbVerts    ");
  w.Int(g->numbVerts);
  w.Char('\n');
  if (g->texGeom && g->texGeom->numTVerts == 0)
    g->FreeTexture();
  const TEX_GEOM* t = g->texGeom;
  w.Text("#\t\tnumbTVerts    ");
  w.Int(t ? t->numTVerts : 0);
  w.Text("\n#\t\tnumbTSets     ");
  w.Int(t ? t->numTSets : 0);
  w.Text("\n#\t\tnumbElems   ");
  w.Int(g->numbElems);
  w.Text("\n#\t\tnumbSets    ");
  w.Int(g->numbSets);
  w.Char('\n');
  // The default normal is written (as the first "vn", every index then + 1) only when a corner
  // uses it: the reader puts its own default normal in front of the file's normals, so writing
  // an unused one would add a normal on every save.
  const bool ownNormals = g->numbVNormals > 1;
  bool defaultUsed = false;
  for (int32_t c = 0; ownNormals && !defaultUsed && c < g->numbSets; ++c)
    defaultUsed = !g->normalSets || g->normalSets[c] == 0;
  const int32_t firstNormal = defaultUsed ? 0 : 1;
  if (ownNormals) {
    w.Text("#\t\tnumbVNormals    ");
    w.Int(g->numbVNormals - firstNormal);
    w.Char('\n');
  }
  auto point = [&w](const char* key, const float* c, int n) {
    w.Text(key);
    for (int i = 0; i < n; ++i) {
      w.Char(' ');
      w.Float(c[i]);
    }
    w.Char('\n');
    return w.Flush(false);
  };
  bool ok = true;
  for (int32_t v = 0; ok && v < g->numbVerts; ++v)
    ok = point("v", &g->verts[v].x, 3);
  for (int32_t v = 0; ok && t && v < t->numTVerts; ++v)
    ok = point("vt", &t->tVerts[v].u, 2);
  for (int32_t n = firstNormal; ok && ownNormals && n < g->numbVNormals; ++n)
    ok = point("vn", &g->normals[n].x, 3);

  const int32_t words = g->GroupWords();
  std::vector<uint32_t> lastGroups(static_cast<size_t>(words), 0u), groups(lastGroups);
  int64_t lastMaterial = -1;
  int32_t lastSmooth = 0;
  const bool cornerNormals = ownNormals && g->normalSets;
  for (int32_t e = 0; ok && e < g->numbElems; ++e) {
    const HvoElement* el = g->Element(e);
    if (el->material != lastMaterial) {
      w.Text("usemtl ");
      if (el->material < g->materials.GetCount())
        w.Text(g->materials[el->material].name.String());
      w.Char('\n');
      lastMaterial = el->material;
    }
    if (el->smoothGroup != lastSmooth) {
      write_smoothing(&w, el->smoothGroup);
      lastSmooth = el->smoothGroup;
    }
    if (el->flags & kGEOM_ElemDeleted)
      continue;
    for (int32_t i = 0; i < words; ++i)
      groups[static_cast<size_t>(i)] = GEOM_ElementGroups(el, i);
    if (groups != lastGroups) {
      bool any = false;
      const int64_t names = std::min<int64_t>(g->groupNames.GetCount(), g->maxNumGroups);
      for (int64_t i = 0; i < names; ++i) {
        const BString& name = g->groupNames[i];
        int32_t word = 0;
        if (name.IsEmpty())
          continue;
        const uint32_t mask = GEOM_FindGroupBit(g, name.String(), &word);
        if (!mask || !(groups[static_cast<size_t>(word)] & mask))
          continue;
        w.Text(any ? " " : "g ");
        w.Text(name.String());
        any = true;
      }
      w.Text(any ? "\n" : "g\n");
      lastGroups = groups;
    }
    w.Text(el->kind == kGEOM_Line ? "l" : el->kind == kGEOM_Point ? "p" : "f");
    const HvoTextureElement* te = t && e < t->numTElems && t->tElems[e].count > 0
                                      ? &t->tElems[e] : nullptr;
    for (int32_t k = 0; k < el->count; ++k) {
      const int64_t c = static_cast<int64_t>(el->start) + k;
      if (c < 0 || c >= g->numbSets)
        break;
      w.Char(' ');
      w.Int(static_cast<int64_t>(g->sets[c]) + 1);
      if (te) {
        const int64_t tc = static_cast<int64_t>(te->start) + k;
        const int32_t tv = tc >= 0 && tc < t->numTSets ? t->tSets[tc] : 0;
        w.Char('/');
        w.Int(static_cast<int64_t>(tv) + 1);
      } else if (ownNormals) {
        w.Char('/');
      }
      if (cornerNormals) {
        w.Char('/');
        w.Int(static_cast<int64_t>(g->normalSets[c]) + 1 - firstNormal);
      }
    }
    w.Char('\n');
    ok = w.Flush(false);
  }
  ok = w.Flush(true) && ok;
  // Close renames the finished file over the old one; a failed write leaves the old one alone.
  BFile* raw = file.release();
  ok = raw->Close() && ok;
  delete raw;
  if (ok)
    BDeleteTwinFile(target.String());
  return ok;
}
