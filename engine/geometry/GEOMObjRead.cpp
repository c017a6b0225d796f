// OBJ reading: a counting pass that sizes every block once, then the reading pass, then the
// index repair every mesh operation ends with.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/BFile.h"
#include "base/BMemBlock.h"
#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/GEOMFile.h"
#include "engine/geometry/GEOM_p.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

void skip_blanks(std::string_view* s) {
  size_t i = 0;
  while (i < s->size() && is_blank((*s)[i]))
    ++i;
  s->remove_prefix(i);
}

// The next white-space-delimited token (empty at the end), consumed from s.
std::string_view next_token(std::string_view* s) {
  skip_blanks(s);
  size_t i = 0;
  while (i < s->size() && !is_blank((*s)[i]))
    ++i;
  const std::string_view token = s->substr(0, i);
  s->remove_prefix(i);
  return token;
}

// "%f": leading blanks, an optional sign, then the longest number; false when none converts.
bool scan_float(std::string_view* s, float* out) {
  skip_blanks(s);
  const char* p = s->data();
  const char* end = p + s->size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p < end && (*p == '+' || *p == '-'))
    return false;
  float v = 0;
  const auto r = std::from_chars(p, end, v);
  if (r.ec == std::errc::invalid_argument)
    return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Like scanf: overflow gives infinity, underflow zero.
    double d = 0;
    std::from_chars(p, end, d);
    v = static_cast<float>(d);
  }
  s->remove_prefix(static_cast<size_t>(r.ptr - s->data()));
  *out = negative ? -v : v;
  return true;
}

// "%ld": leading blanks, an optional sign and digits, saturating far outside 32 bits.
bool scan_long(std::string_view s, int64_t* out) {
  skip_blanks(&s);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9')
    return false;
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (v < (int64_t{1} << 40))
      v = v * 10 + (s[i] - '0');
  *out = negative ? -v : v;
  return true;
}

int32_t to_index(int64_t v) {
  return v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()
             ? -1 : static_cast<int32_t>(v);
}

// Logical lines of any length: CR, LF or CR LF end a line; a line ending in a backslash joins the
// next one (the backslash and the break each become a space); the last line is returned even
// without a line break. The file is read in large pieces; a line lying whole in a piece is handed
// out without a copy.
class LineReader {
 public:
  explicit LineReader(BFile* file) : fFile(file), fChunk(kChunk) {}

  bool Next(std::string_view* out) {
    fLine.clear();
    bool joined = false;  // fLine holds the start of the line
    for (;;) {
      if (fPos == fEnd && !Fill()) {
        if (!joined && !fPendingLF)
          return false;
        *out = fLine;
        return joined;
      }
      if (fPendingLF) {
        fPendingLF = false;
        if (fChunk[fPos] == '\n') {
          ++fPos;
          continue;
        }
      }
      const char* begin = fChunk.data() + fPos;
      const char* stop = find_break(begin, fChunk.data() + fEnd);
      if (!stop) {
        fLine.append(begin, static_cast<size_t>(fChunk.data() + fEnd - begin));
        fPos = fEnd;
        joined = true;
        continue;
      }
      const size_t length = static_cast<size_t>(stop - begin);
      fPos += length + 1;
      if (*stop == '\r') {
        if (fPos < fEnd)
          fPos += fChunk[fPos] == '\n' ? 1 : 0;
        else
          fPendingLF = true;
      }
      const bool continued = length > 0 ? begin[length - 1] == '\\'
                                         : joined && !fLine.empty() && fLine.back() == '\\';
      if (continued) {
        fLine.append(begin, length);
        fLine.back() = ' ';
        fLine.push_back(' ');
        joined = true;
        continue;
      }
      if (!joined) {
        *out = std::string_view(begin, length);
        return true;
      }
      fLine.append(begin, length);
      *out = fLine;
      return true;
    }
  }

 private:
  static constexpr size_t kChunk = 1 << 18;

  static const char* find_break(const char* p, const char* end) {
    for (; p < end; ++p)
      if (*p == '\n' || *p == '\r')
        return p;
    return nullptr;
  }

  bool Fill() {
    const int64_t n = fFile->ReadBytes(fChunk.data(), static_cast<int64_t>(fChunk.size()));
    fPos = 0;
    fEnd = n > 0 ? static_cast<size_t>(n) : 0;
    return fEnd > 0;
  }

  BFile* fFile;
  std::vector<char> fChunk;
  size_t fPos = 0, fEnd = 0;
  bool fPendingLF = false;
  std::string fLine;
};

// The keyword of a line, and its arguments (everything after the keyword token). False for lines
// to skip: empty, blank or a comment.
bool split_line(std::string_view line, std::string_view* keyword, std::string_view* args) {
  if (line.empty())
    return false;
  *args = line;
  *keyword = next_token(args);
  return !keyword->empty() && (*keyword)[0] != '#';
}

struct Counts {
  int64_t vertices = 0, corners = 0, elements = 0, normals = 0, textureVertices = 0;
};

void count_line(std::string_view line, Counts* c) {
  std::string_view keyword, args;
  if (!split_line(line, &keyword, &args))
    return;
  switch (keyword[0]) {
    case 'v':
      if (keyword.size() > 1 && keyword[1] == 't')
        ++c->textureVertices;
      else if (keyword.size() > 1 && keyword[1] == 'n')
        ++c->normals;
      else
        ++c->vertices;
      break;
    case 'f':
    case 'l':
    case 'p':
      ++c->elements;
      while (!next_token(&args).empty())
        ++c->corners;
      break;
    default:
      break;
  }
}

bool fits(int64_t v) {
  return v <= std::numeric_limits<int32_t>::max();
}

// The reading pass's state.
class ObjParser {
 public:
  ObjParser(GEOM* g, int64_t corners) : fGeom(g), fCornerHint(corners) {}

  // False ends the read; fError says why.
  bool Line(std::string_view line);
  const std::string& Error() const { return fError; }

 private:
  bool Fail(const char* why) {
    fError = why;
    return false;
  }
  bool Point(std::string_view args, const VERTEX& fallback, VERTEX** block, int32_t* count,
             const char* failure);
  void TextureVertex(std::string_view args);
  bool Element(uint8_t kind, std::string_view args);
  bool Groups(std::string_view args);
  bool Smoothing(std::string_view args);
  bool Material(std::string_view args);

  GEOM* fGeom;
  int64_t fCornerHint;
  std::vector<uint32_t> fGroupBits = std::vector<uint32_t>(1, 0);
  uint16_t fMaterial = 0;
  int32_t fSmooth = 0;
  std::vector<int32_t> fV, fT, fN;
  std::unordered_map<std::string, std::pair<uint32_t, int32_t>> fGroupCache;
  std::unordered_map<std::string, int32_t> fMaterialCache;
  bool fMaterialsSeeded = false;
  int32_t fTextureVertexHint = 0;
  std::string fError;

 public:
  void SetTextureVertexHint(int32_t n) { fTextureVertexHint = n; }
};

bool ObjParser::Line(std::string_view line) {
  std::string_view keyword, args;
  if (!split_line(line, &keyword, &args))
    return true;
  if (keyword == "v")
    return Point(args, VERTEX(0, 0, 0), &fGeom->verts, &fGeom->numbVerts,
                 "out of memory for vertices");
  if (keyword == "vn")
    return Point(args, VERTEX(0, 1, 0), &fGeom->normals, &fGeom->numbVNormals,
                 "out of memory for normals");
  if (keyword == "vt") {
    TextureVertex(args);
    return true;
  }
  if (keyword == "f")
    return Element(kGEOM_Face2, args);
  if (keyword == "fo")
    return Element(kGEOM_Face, args);
  if (keyword == "l")
    return Element(kGEOM_Line, args);
  if (keyword == "p")
    return Element(kGEOM_Point, args);
  if (keyword == "g")
    return Groups(args);
  if (keyword == "s")
    return Smoothing(args);
  if (keyword == "usemtl")
    return Material(args);
  return true;
}

// Three numbers, or the fallback when fewer convert, appended to a mesh block.
bool ObjParser::Point(std::string_view args, const VERTEX& fallback, VERTEX** block,
                      int32_t* count, const char* failure) {
  VERTEX p = fallback;
  float c[3];
  if (scan_float(&args, &c[0]) && scan_float(&args, &c[1]) && scan_float(&args, &c[2]))
    p = VERTEX(c[0], c[1], c[2]);
  if (*count == std::numeric_limits<int32_t>::max() || !geom::append(*block, &p, 1))
    return Fail(failure);
  ++*count;
  return true;
}

void ObjParser::TextureVertex(std::string_view args) {
  HvoTextureVertex t{0, 0};
  float c[2];
  if (scan_float(&args, &c[0]) && scan_float(&args, &c[1]))
    t = HvoTextureVertex{c[0], c[1]};
  if (!fGeom->texGeom) {
    TEX_GEOM* tex = GEOM_NewTexture();
    if (!tex)
      return;
    fGeom->texGeom = tex;
    geom::reserve(tex->tVerts, fTextureVertexHint);
    geom::reserve(tex->tSets, fCornerHint);
    geom::reserve(tex->tElems, fGeom->numbElems + 1);
  }
  TEX_GEOM* tex = fGeom->texGeom;
  if (tex->numTVerts < std::numeric_limits<int32_t>::max() && geom::append(tex->tVerts, &t, 1))
    ++tex->numTVerts;
}

bool ObjParser::Element(uint8_t kind, std::string_view args) {
  fV.clear();
  fT.clear();
  fN.clear();
  const int64_t numTVerts = fGeom->texGeom ? fGeom->texGeom->numTVerts : 0;
  for (;;) {
    const std::string_view token = next_token(&args);
    if (token.empty())
      break;
    const size_t slash = token.find('/');
    const std::string_view vertexPart = token.substr(0, slash);
    std::string_view texturePart, normalPart;
    bool hasTexture = false, hasNormal = false;
    if (slash != std::string_view::npos) {
      const std::string_view rest = token.substr(slash + 1);
      if (!rest.empty() && rest[0] == '/') {
        normalPart = rest.substr(1);
        hasNormal = true;
      } else {
        const size_t second = rest.find('/');
        texturePart = rest.substr(0, second);
        hasTexture = true;
        if (second != std::string_view::npos) {
          normalPart = rest.substr(rest.rfind('/') + 1);
          hasNormal = true;
        }
      }
    }
    int64_t value = 0;
    if (hasTexture) {
      int32_t t = -1;
      if (scan_long(texturePart, &value))
        t = to_index(value >= 0 ? value - 1 : (fGeom->texGeom ? value + numTVerts : value - 1));
      fT.push_back(t);
    }
    int32_t v = -1;
    if (scan_long(vertexPart, &value))
      v = to_index(value >= 0 ? value - 1 : value + fGeom->numbVerts);
    fV.push_back(v);
    int32_t n = 0;
    if (hasNormal && scan_long(normalPart, &value))
      n = to_index(value >= 0 ? value : value + fGeom->numbVNormals);
    fN.push_back(n);
  }
  if (fV.empty())
    return true;
  if (fV.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return Fail("element too long");
  if (!GEOM_AddPolygon(fGeom, fV.data(), static_cast<int32_t>(fV.size()),
                       fT.empty() ? nullptr : fT.data(), static_cast<int32_t>(fT.size()), kind,
                       fGroupBits.data(), fMaterial, fN.data(), fSmooth))
    return Fail("out of memory for elements");
  return true;
}

bool ObjParser::Groups(std::string_view args) {
  std::fill(fGroupBits.begin(), fGroupBits.end(), 0u);
  for (;;) {
    const std::string_view name = next_token(&args);
    if (name.empty())
      break;
    std::string key(name);
    auto it = fGroupCache.find(key);
    if (it == fGroupCache.end()) {
      if (static_cast<int64_t>(fGroupCache.size()) >= kGEOM_MaxReadGroups)
        return Fail("too many groups");
      int32_t word = 0;
      const uint32_t mask = fGeom->AddGroupName(key.c_str(), &word, nullptr);
      if (BMemFailed.load() || !mask)
        return Fail("out of memory for groups");
      it = fGroupCache.emplace(std::move(key), std::make_pair(mask, word)).first;
      const size_t words = static_cast<size_t>(fGeom->GroupWords());
      if (fGroupBits.size() < words)
        fGroupBits.resize(words, 0u);
    }
    fGroupBits[static_cast<size_t>(it->second.second)] |= it->second.first;
  }
  return true;
}

bool ObjParser::Smoothing(std::string_view args) {
  std::string_view rest = args;
  const std::string_view token = next_token(&rest);
  int64_t n = 0;
  if (scan_long(args, &n))
    fSmooth = static_cast<int32_t>(1u << (static_cast<uint64_t>(n) & 31u));
  else if (token == "off")
    fSmooth = 0;  // what the writer writes for no smoothing
  return true;
}

bool ObjParser::Material(std::string_view args) {
  const std::string_view name = next_token(&args);
  if (name.empty())
    return true;
  if (!fMaterialsSeeded) {
    fMaterialsSeeded = true;
    for (int64_t i = 0; i < fGeom->materials.GetCount(); ++i)
      fMaterialCache.emplace(fGeom->materials[i].name.String(), static_cast<int32_t>(i));
  }
  std::string key(name);
  auto it = fMaterialCache.find(key);
  if (it == fMaterialCache.end()) {
    BGeomMaterialArray& materials = fGeom->materials;
    const int64_t count = materials.GetCount();
    if (count >= 65536)
      return Fail("too many materials");
    // Grows geometrically: many names must not copy the whole list each time.
    if (count == materials.GetCapacity() && !materials.SetSize(count * 2 + 8))
      return Fail("out of memory for materials");
    BGeomMaterial entry;
    entry.SetName(key.c_str());
    if (!materials.Append(entry))
      return Fail("out of memory for materials");
    it = fMaterialCache.emplace(std::move(key), static_cast<int32_t>(count)).first;
  }
  fMaterial = static_cast<uint16_t>(it->second);
  return true;
}

}  // namespace

// ============================================================================================
// Counting and reading
// ============================================================================================

bool GEOM_CountOBJ(BFile* file, int32_t* vertices, int32_t* corners, int32_t* elements,
                   int32_t* normals, int32_t* textureVertices) {
  if (!file)
    return false;
  Counts c;
  LineReader lines(file);
  std::string_view line;
  while (lines.Next(&line))
    count_line(line, &c);
  int32_t* outs[5] = {vertices, corners, elements, normals, textureVertices};
  const int64_t adds[5] = {c.vertices, c.corners, c.elements, c.normals, c.textureVertices};
  bool ok = true;
  for (int i = 0; i < 5; ++i) {
    if (!outs[i])
      continue;
    const int64_t sum = *outs[i] + adds[i];
    ok = ok && fits(sum);
    *outs[i] = static_cast<int32_t>(fits(sum) ? sum : std::numeric_limits<int32_t>::max());
  }
  return ok;
}

GEOM* GEOM_ParseOBJ(BFile* file, GEOM_OBJProgress progress, BString* error) {
  auto fail = [error](GEOM* g, const char* why) -> GEOM* {
    if (error)
      *error = why;
    GEOM_Delete(g);
    return nullptr;
  };
  if (error)
    error->Empty();
  if (!file || !file->IsOpen())
    return fail(nullptr, "no open file");
  GEOM* g = GEOM_CreateWithGroups(32);
  if (!g || !g->verts || !g->normals)
    return fail(g, "out of memory");
  int64_t size = 0;
  if (progress)
    size = file->GetSize();
  int32_t nv = 0, nc = 0, ne = 0, nn = 0, nt = 0;
  const bool counted = GEOM_CountOBJ(file, &nv, &nc, &ne, &nn, &nt);
  if (!counted)
    return fail(g, "file too large");
  if (!file->Rewind())
    return fail(g, "cannot rewind the file");
  if (!geom::reserve(g->verts, nv) || !geom::reserve(g->sets, nc) ||
      !geom::reserve(g->normalSets, nc) || !geom::reserve(g->elems, ne, g->ElementSize()) ||
      !geom::reserve(g->elemNormals, ne) ||
      !geom::reserve(g->normals, static_cast<int64_t>(nn) + g->numbVNormals))
    return fail(g, "out of memory");
  ObjParser parser(g, nc);
  parser.SetTextureVertexHint(nt);
  LineReader lines(file);
  std::string_view line;
  float reported = 0;
  while (lines.Next(&line)) {
    if (progress) {
      const int64_t at = file->Tell();
      const float fraction = size > 0 ? static_cast<float>(at) / static_cast<float>(size) : 0.0f;
      if ((fraction - reported) * 100 > 10) {
        reported = fraction;
        if (progress(fraction) == 1)
          return fail(g, "cancelled");
      }
    }
    if (!parser.Line(line))
      return fail(g, parser.Error().c_str());
  }
  if (g->numbVerts == 0 && g->numbElems > 0) {
    // Elements of a file without vertices name nothing: the mesh keeps none of them.
    g->numbElems = g->numbSets = 0;
    if (g->texGeom)
      g->texGeom->numTElems = g->texGeom->numTSets = 0;
  }
  if (!GEOM_RepairIndices(g) && !g->elemNormals)
    return fail(g, "out of memory");
  return g;
}

// ============================================================================================
// Index repair
// ============================================================================================

bool GEOM_RepairIndices(GEOM* g) {
  if (!g)
    return false;
  bool result = true;
  if (!g->elemNormals) {
    g->elemNormals = geom::new_block<VERTEX>(g->numbElems);
    result = false;
  } else if (BMemBlockCount(g->elemNormals) != g->numbElems) {
    if (!geom::set_count(g->elemNormals, g->numbElems))
      return false;
    result = false;
  }
  if (!g->elemNormals)
    return false;
  if (!geom::set_count(g->normalSets, g->numbSets))
    return false;
  for (int32_t c = 0; c < g->numbSets; ++c)
    if (g->normalSets[c] < 0 || g->normalSets[c] >= g->numbVNormals)
      g->normalSets[c] = 0;
  if (!geom::set_count(g->sets, g->numbSets))
    return false;
  for (int32_t c = 0; c < g->numbSets; ++c)
    if (g->sets[c] < 0 || g->sets[c] >= g->numbVerts)
      g->sets[c] = 0;
  if (TEX_GEOM* t = g->texGeom) {
    const int32_t n = t->tSets ? std::min(t->numTSets, BMemBlockCount(t->tSets)) : 0;
    for (int32_t c = 0; c < n; ++c)
      if (t->tSets[c] < 0 || t->tSets[c] >= t->numTVerts)
        t->tSets[c] = 0;
  }
  return result;
}
