#include "engine/geometry/GEOMFile.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/BFile.h"
#include "base/BFileSearch.h"
#include "base/BMemBlock.h"
#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {

const std::string kFixtures = std::string(KIVO_TEST_SOURCE_DIR) + "/data/obj/";
const std::vector<std::string> kFixtureNames = {
    "box.obj", "box_without_lineending.obj", "box_longline.obj", "multiple_spaces.obj",
    "number_formats.obj", "testline.obj", "testpoints.obj", "cube_usemtl.obj",
    "space_in_material_name.obj", "cube.obj", "smoothing-group-two-squares.obj",
    "invalid-relative-vertex-index.obj", "issue-140-zero-face-idx.obj",
    "leading-decimal-dot-issue-201.obj"};

std::string scratch(const std::string& name) {
  return std::string(KIVO_TEST_BINARY_DIR) + "/" + name;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parses text through a plain file.
GeomPtr parse(const std::string& text, BString* error = nullptr) {
  const std::string path = scratch("parse.obj");
  write_file(path, text);
  std::unique_ptr<BFile> file(BOpenFile(path.c_str(), 0x001, false));
  REQUIRE(file);
  return GeomPtr(GEOM_ParseOBJ(file.get(), nullptr, error));
}

// Every index a reader of the mesh follows lies inside its array.
void check_consistent(const GEOM& g) {
  REQUIRE(g.numbVNormals >= 1);
  for (int32_t e = 0; e < g.numbElems; ++e) {
    const HvoElement* el = g.Element(e);
    REQUIRE(+el->start >= 0);
    REQUIRE(static_cast<int64_t>(+el->start) + +el->count <= g.numbSets);
  }
  for (int32_t c = 0; c < g.numbSets; ++c) {
    REQUIRE(g.sets[c] >= 0);
    REQUIRE(g.sets[c] < g.numbVerts);
    REQUIRE(g.normalSets[c] >= 0);
    REQUIRE(g.normalSets[c] < g.numbVNormals);
  }
  if (const TEX_GEOM* t = g.texGeom) {
    REQUIRE(t->numTElems <= g.numbElems);
    for (int32_t c = 0; c < t->numTSets; ++c) {
      REQUIRE(t->tSets[c] >= 0);
      REQUIRE(t->tSets[c] < t->numTVerts);
    }
  }
  REQUIRE(BMemBlockCount(g.elemNormals) == g.numbElems);
}

std::vector<std::string> material_names(const GEOM& g) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < g.materials.GetCount(); ++i)
    names.emplace_back(g.materials[i].name.String());
  return names;
}

// Output of a command, or "" when it cannot run.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool have_assimp() {
  return run("command -v assimp").find("assimp") != std::string::npos;
}

// "Vertices: n Faces: n" of assimp's raw import, and its material names.
struct AssimpView {
  std::string counts;
  std::vector<std::string> materials;
};
AssimpView assimp_view(const std::string& path) {
  const std::string out = run("assimp info '" + path + "' -r");
  AssimpView view;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    for (const char* key : {"Vertices:", "Faces:"})
      if (line.rfind(key, 0) == 0) {
        std::istringstream value(line.substr(std::strlen(key)));
        std::string n;
        value >> n;
        view.counts += std::string(key) + " " + n + " ";
      }
    // Material lines: "    'name' (prop) ...".
    const size_t open = line.find_first_not_of(' ');
    const size_t close = line.rfind("' (prop)");
    if (open != std::string::npos && open > 0 && line[open] == '\'' && close != std::string::npos &&
        close > open)
      view.materials.push_back(line.substr(open + 1, close - open - 1));
  }
  return view;
}

}  // namespace

TEST_CASE("OBJ fixtures read into meshes", "[engine]") {
  struct Case {
    const char* file;
    int32_t verts, elems, corners, normals, texVerts;
    std::vector<std::string> materials;  // after loading: purged, "Preview" when none named
  };
  const std::vector<Case> cases = {
      {"box.obj", 8, 6, 24, 1, 0, {"Default"}},
      {"box_without_lineending.obj", 8, 6, 24, 1, 0, {"Default"}},
      {"box_longline.obj", 8, 6, 20 + 936, 1, 0, {"Defauli"}},
      {"multiple_spaces.obj", 4, 1, 3, 1, 4, {"Preview"}},
      {"number_formats.obj", 15, 1, 3, 1, 0, {"Preview"}},
      {"testline.obj", 8, 6, 24, 1, 0, {"Default"}},
      {"testpoints.obj", 8, 6, 24, 1, 0, {"Default"}},
      {"cube_usemtl.obj", 8, 12, 36, 7, 0, {"mtl3", "mtl", "mtl2"}},
      {"space_in_material_name.obj", 64, 1, 66, 2, 0, {"Hard"}},
      {"cube.obj", 8, 6, 24, 1, 0, {"white", "red", "green"}},
      {"smoothing-group-two-squares.obj", 6, 2, 7, 1, 0, {"Preview"}},
      {"invalid-relative-vertex-index.obj", 0, 0, 0, 1, 0, {}},  // nothing uses "Preview"
      {"issue-140-zero-face-idx.obj", 4, 2, 6, 2, 4, {"main"}},
      {"leading-decimal-dot-issue-201.obj", 3, 1, 3, 1, 0, {"default"}},
  };
  for (const Case& c : cases) {
    INFO(c.file);
    BString used;
    GeomPtr g(GEOM_ReadGeometryFile((kFixtures + c.file).c_str(), nullptr, &used));
    REQUIRE(g);
    CHECK(used == (kFixtures + c.file).c_str());
    CHECK(g->numbVerts == c.verts);
    CHECK(g->numbElems == c.elems);
    CHECK(g->numbSets == c.corners);
    CHECK(g->numbVNormals == c.normals);
    CHECK((g->texGeom ? g->texGeom->numTVerts : 0) == c.texVerts);
    CHECK(material_names(*g) == c.materials);
    check_consistent(*g);
  }
}

TEST_CASE("OBJ lines, corners, groups, smoothing and materials read as written", "[engine]") {
  BString error;
  GeomPtr g = parse(
      "# comment\n"
      "o object\nmtllib x.mtl\n\n"
      "  v 1 2 3\n"              // indented: arguments start after the keyword
      "v 4 5\n"                  // too few numbers: (0, 0, 0)
      "v -1.5e1 +2 .25\n"
      "vn 0 0 1\nvn 1\nvn 0 1 0\n"
      "vt 0.5\nvt 0.25 0.75\n"
      "g arm  leg\n"
      "s 3\n"
      "usemtl skin\n"
      "f 1 2/1 3/2/3\n"
      "fo -3//1 -2//-1 -1\n"
      "s word\n"
      "g\n"
      "usemtl\n"
      "l 1 2 3\n"
      "s 35\n"
      "usemtl hair\nusemtl skin\n"
      "p 2",                   // the last line has no line break
      &error);
  REQUIRE(g);
  CHECK(error.IsEmpty());
  REQUIRE(g->numbVerts == 3);
  CHECK(g->verts[0] == VERTEX(1, 2, 3));
  CHECK(g->verts[1] == VERTEX(0, 0, 0));
  CHECK(g->verts[2] == VERTEX(-15, 2, 0.25f));
  REQUIRE(g->numbVNormals == 4);
  CHECK(g->normals[2] == VERTEX(0, 1, 0));  // "vn 1"
  REQUIRE(g->texGeom);
  CHECK(g->texGeom->tVerts[0].u == 0);      // "vt 0.5": (0, 0)
  REQUIRE(g->numbElems == 4);
  const HvoElement* f = g->Element(0);
  CHECK(+f->kind == kGEOM_Face2);
  CHECK(corners_of(*g, 0) == std::vector<int32_t>{0, 1, 2});
  CHECK(std::vector<int32_t>(g->normalSets, g->normalSets + 3) == std::vector<int32_t>{0, 0, 3});
  CHECK(g->texGeom->tElems[0].count == 2);  // two corners had a texture part
  CHECK(g->texGeom->tSets[0] == 0);
  CHECK(g->texGeom->tSets[1] == 1);
  CHECK(+f->smoothGroup == 8);
  CHECK(GEOM_ElementGroups(f, 0) == 3u);    // arm and leg
  const HvoElement* fo = g->Element(1);
  CHECK(+fo->kind == kGEOM_Face);
  CHECK(corners_of(*g, 1) == std::vector<int32_t>{0, 1, 2});
  CHECK(std::vector<int32_t>(g->normalSets + 3, g->normalSets + 6) ==
        std::vector<int32_t>{1, 3, 0});
  CHECK(+fo->smoothGroup == 8);
  const HvoElement* line = g->Element(2);
  CHECK(+line->kind == kGEOM_Line);
  CHECK(+line->smoothGroup == 8);            // "s word" keeps the word
  CHECK(GEOM_ElementGroups(line, 0) == 0u);
  CHECK(+line->material == +f->material);     // "usemtl" alone keeps the material
  const HvoElement* point = g->Element(3);
  CHECK(+point->kind == kGEOM_Point);
  CHECK(+point->count == 1);
  CHECK(+point->smoothGroup == 8);           // 35 is 3 modulo 32
  CHECK(+point->material == +f->material);
  CHECK(material_names(*g) == std::vector<std::string>{"skin", "hair"});
  check_consistent(*g);
}

TEST_CASE("OBJ numbers read the same under a decimal-comma locale", "[engine]") {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      switched = true;
      break;
    }
  GeomPtr g = parse("v 1.5 -2.25 3e-1\nf 1 1 1\n");
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!switched)
    WARN("no other locale installed");
  REQUIRE(g);
  CHECK(g->verts[0] == VERTEX(1.5f, -2.25f, 0.3f));
}

TEST_CASE("the 33rd group widens the element records of later elements", "[engine]") {
  std::string text = "v 0 0 0\n";
  for (int i = 0; i < 33; ++i)
    text += "g group" + std::to_string(i) + "\nf 1 1 1\n";
  GeomPtr g = parse(text);
  REQUIRE(g);
  CHECK(g->maxNumGroups == 64);
  CHECK(GEOM_ElementGroups(g->Element(0), 0) == 1u);
  CHECK(GEOM_ElementGroups(g->Element(0), 1) == 0u);
  CHECK(GEOM_ElementGroups(g->Element(32), 0) == 0u);
  CHECK(GEOM_ElementGroups(g->Element(32), 1) == 1u);
}

TEST_CASE("a progress function sees at most ten calls and can cancel", "[engine]") {
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += "v 1 2 3\n";
  static int calls;
  calls = 0;
  const std::string path = scratch("progress.obj");
  write_file(path, text);
  {
    std::unique_ptr<BFile> file(BOpenFile(path.c_str(), 0x001, false));
    GeomPtr g(GEOM_ParseOBJ(file.get(), [](float) { return ++calls, 0; }));
    REQUIRE(g);
    CHECK(calls >= 1);
    CHECK(calls <= 10);
  }
  std::unique_ptr<BFile> file(BOpenFile(path.c_str(), 0x001, false));
  BString error;
  CHECK(GEOM_ParseOBJ(file.get(), [](float) { return 1; }, &error) == nullptr);
  CHECK(error == "cancelled");
}

TEST_CASE("damaged and hostile OBJ input ends in null or a repaired mesh", "[engine]") {
  SECTION("indices far outside the arrays are repaired") {
    GeomPtr g = parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                      "f 2147483648/2147483648/2147483648 -2147483649 -4 99999999999999999999\n"
                      "f 7 1/-9/-5 2//4\n");
    REQUIRE(g);
    CHECK(corners_of(*g, 0) == std::vector<int32_t>{0, 0, 0, 0});
    check_consistent(*g);
  }
  SECTION("an empty file and a file of blank lines give empty meshes") {
    for (const char* text : {"", "\n\n\r\n   \n", "\\\n\\"}) {
      GeomPtr g = parse(text);
      REQUIRE(g);
      CHECK(g->numbElems == 0);
    }
  }
  SECTION("NUL bytes separate like blanks") {
    const char text[] = "v 1\0 2 3\nf 1\0\0 1 1\n";
    GeomPtr g = parse(std::string(text, sizeof text - 1));
    REQUIRE(g);
    CHECK(g->verts[0] == VERTEX(1, 2, 3));
    CHECK(g->numbSets == 3);
  }
  SECTION("a 10 MB line is read whole") {
    std::string text = "v 0 0 0\nf";
    text.reserve(10'500'000);
    while (text.size() < 10'000'000)
      text += " 1";
    text += "\ng tail\nf 1 1 1\n";
    GeomPtr g = parse(text);
    REQUIRE(g);
    REQUIRE(g->numbElems == 2);
    CHECK(+g->Element(0)->count == 4'999'996);
    CHECK(GEOM_FindGroupBit(g.get(), "tail", nullptr) == 1u);
  }
  SECTION("too many group names are refused") {
    std::string text = "v 0 0 0\ng";
    for (int i = 0; i < 100000; ++i)
      text += " n" + std::to_string(i);
    text += "\nf 1 1 1\n";
    BString error;
    CHECK(parse(text, &error) == nullptr);
    CHECK(error == "too many groups");
  }
}

TEST_CASE("cut and bit-flipped OBJ files never crash the reader", "[engine]") {
  std::mt19937 random(38);
  for (const std::string& name : kFixtureNames) {
    INFO(name);
    const std::string text = read_file(kFixtures + name);
    REQUIRE(!text.empty());
    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < text.size(); cut += 1 + text.size() / 40)
      damaged.push_back(text.substr(0, cut));
    for (int round = 0; round < 40; ++round) {
      std::string flipped = text;
      for (int k = 0; k < 4; ++k)
        flipped[random() % flipped.size()] ^= static_cast<char>(1u << (random() % 8));
      damaged.push_back(flipped);
    }
    for (const std::string& d : damaged) {
      GeomPtr g = parse(d);
      if (g)
        check_consistent(*g);
    }
  }
  // A cut gzip stream: the part that inflates is read, the rest is lost, nothing breaks.
  const std::string obz = scratch("cut.obz");
  {
    gzFile gz = gzopen(obz.c_str(), "wb");
    const std::string text = read_file(kFixtures + "cube_usemtl.obj");
    gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
    gzclose(gz);
  }
  const std::string whole = read_file(obz);
  for (size_t cut : {size_t(0), size_t(10), whole.size() / 2, whole.size() - 4}) {
    write_file(obz, whole.substr(0, cut));
    std::unique_ptr<BFile> file(BOpenFile(obz.c_str(), 0x001, true));
    if (!file)
      continue;
    GeomPtr g(GEOM_ParseOBJ(file.get(), nullptr));
    if (g)
      check_consistent(*g);
  }
}

TEST_CASE("geometry files are found by twin and by Windows path", "[engine]") {
  const std::string dir = scratch("twins");
  mkdir(dir.c_str(), 0755);
  const std::string obz = dir + "/shape.obz";
  {
    gzFile gz = gzopen(obz.c_str(), "wb");
    const std::string text = read_file(kFixtures + "box.obj");
    gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
    gzclose(gz);
  }
  GeomPtr g(GEOM_ReadGeometryFile((dir + "/shape.obj").c_str(), nullptr, nullptr));
  REQUIRE(g);
  CHECK(g->numbElems == 6);
  std::string windows = dir + "/shape.obz";
  for (char& c : windows)
    if (c == '/') c = '\\';
  GeomPtr w(GEOM_ReadGeometryFile(windows.c_str(), nullptr, nullptr));
  REQUIRE(w);
  CHECK(w->numbVerts == 8);
  CHECK(GEOM_ReadGeometryFile((dir + "/shape.dat").c_str(), nullptr, nullptr) == nullptr);
  CHECK(GEOM_ReadGeometryFile((dir + "/shape").c_str(), nullptr, nullptr) == nullptr);
  CHECK(GEOM_ReadGeometryFile((dir + ".obj/shape").c_str(), nullptr, nullptr) == nullptr);
  CHECK(GEOM_ReadGeometryFile(nullptr, nullptr, nullptr) == nullptr);

  // A content path is found under a root, by its compressed twin.
  const std::string root = scratch("content");
  for (const char* sub : {"", "/Runtime", "/Runtime/geometries", "/Runtime/geometries/props"})
    mkdir((root + sub).c_str(), 0755);
  const std::string twin = root + "/Runtime/geometries/props/thing.obz";
  write_file(twin, read_file(obz));
  REQUIRE(BFileSearch::InsertRootFirst(root.c_str()));
  BString used;
  GeomPtr content(GEOM_ReadGeometryFile(":Runtime:geometries:props:thing.obj", nullptr, &used));
  BFileSearch::RemoveRootAt(BFileSearch::IndexOfRoot(root.c_str()));
  REQUIRE(content);
  CHECK(content->numbElems == 6);
  CHECK(used == twin.c_str());
}

TEST_CASE("the axis cross and stripping textures and normals", "[engine]") {
  GeomPtr cross(GEOM_MakeAxisCross(0.05f));
  REQUIRE(cross);
  CHECK(cross->numbVerts == 6);
  CHECK(cross->verts[5] == VERTEX(0.05f, 0, 0));
  REQUIRE(cross->numbElems == 3);
  CHECK(+cross->Element(2)->kind == kGEOM_Line);
  CHECK(corners_of(*cross, 2) == std::vector<int32_t>{4, 5});
  CHECK(material_names(*cross) == std::vector<std::string>{"Preview"});

  GeomPtr g(GEOM_ReadGeometryFile((kFixtures + "cube_usemtl.obj").c_str(), nullptr, nullptr));
  REQUIRE(g);
  REQUIRE(GEOM_StripTexturesAndNormals(g.get()) == g.get());
  CHECK(g->numbVNormals == 1);
  CHECK(g->normals[0] == VERTEX(0, 0, 1));
  for (int32_t c = 0; c < g->numbSets; ++c)
    CHECK(g->normalSets[c] == 0);
  CHECK(GEOM_StripTexturesAndNormals(nullptr) == nullptr);
}

TEST_CASE("written OBJ files read back to the same mesh and bytes", "[engine]") {
  const bool assimp = have_assimp();
  if (!assimp)
    WARN("assimp-utils is not installed: written files are not checked with assimp");
  for (const std::string& name : kFixtureNames) {
    INFO(name);
    GeomPtr g(GEOM_ReadGeometryFile((kFixtures + name).c_str(), nullptr, nullptr));
    REQUIRE(g);
    std::string plainText;
    for (bool compress : {false, true}) {
      BSetCompressFiles(compress);
      const std::string first = scratch(compress ? "first.obz" : "first.obj");
      const std::string second = scratch(compress ? "second.obz" : "second.obj");
      REQUIRE(GEOM_WriteOBJ(first.c_str(), g.get()));
      GeomPtr back(GEOM_ReadGeometryFile(first.c_str(), nullptr, nullptr));
      REQUIRE(back);
      CHECK(back->numbVerts == g->numbVerts);
      CHECK(back->numbElems == g->numbElems);
      CHECK(material_names(*back) == material_names(*g));
      REQUIRE(GEOM_WriteOBJ(second.c_str(), back.get()));
      BSetCompressFiles(false);
      if (!compress) {
        plainText = read_file(first);
        CHECK(plainText == read_file(second));
        if (assimp && g->numbElems > 0) {
          const AssimpView source = assimp_view(kFixtures + name);
          const AssimpView written = assimp_view(first);
          if (!source.counts.empty())
            CHECK(written.counts == source.counts);
          REQUIRE(!written.counts.empty());
          std::vector<std::string> expected = {"DefaultMaterial"};
          for (const std::string& m : material_names(*g))
            expected.push_back(m);
          CHECK(written.materials == expected);
        }
      } else {
        CHECK(run("gzip -t '" + first + "' && echo ok") == "ok\n");
        CHECK(run("zcat '" + first + "'") == plainText);
        CHECK(run("zcat '" + second + "'") == plainText);
        CHECK(access(scratch("first.obj").c_str(), F_OK) != 0);  // the plain twin went
      }
    }
  }
}

TEST_CASE("the OBJ writer's header, corners, runs and smoothing", "[engine]") {
  GeomPtr g = new_geom();
  for (int i = 0; i < 3; ++i) add_vertex(*g, static_cast<float>(i), 0.5f, -1);
  g->FindOrAddMaterial("a");
  g->FindOrAddMaterial("");
  add_element(*g, kGEOM_Face2, {0, 1, 2}, {"left", "right"});
  add_element(*g, kGEOM_Face, {2, 1, 0}, {"left", "right"});
  add_element(*g, kGEOM_Line, {0, 1}, {}, kGEOM_ElemDeleted, 1);
  add_element(*g, kGEOM_Point, {2}, {}, 0, 1);
  g->Element(1)->smoothGroup = 4;
  g->Element(3)->smoothGroup = 4;
  const std::string path = scratch("written.obj");
  REQUIRE(GEOM_WriteOBJ(path.c_str(), g.get()));
  CHECK(read_file(path) ==
        "#\t\tnumbVerts    3\n"
        "#\t\tnumbTVerts    0\n"
        "#\t\tnumbTSets     0\n"
        "#\t\tnumbElems   4\n"
        "#\t\tnumbSets    9\n"
        "v 0.000000 0.500000 -1.000000\n"
        "v 1.000000 0.500000 -1.000000\n"
        "v 2.000000 0.500000 -1.000000\n"
        "usemtl a\n"
        "g left right\n"
        "f 1 2 3\n"
        "s 2\n"
        "f 3 2 1\n"
        "usemtl \n"
        "s off\n"
        "s 2\n"
        "g\n"
        "p 3\n");
  // Smoothing word 4 comes back as 4; normals are written behind the default one.
  GeomPtr back(GEOM_ReadGeometryFile(path.c_str(), nullptr, nullptr));
  REQUIRE(back);
  CHECK(+back->Element(1)->smoothGroup == 4);
  CHECK(+back->Element(0)->smoothGroup == 0);

  const VERTEX n{1, 0, 0};
  geom::append(g->normals, &n, 1);
  g->numbVNormals = 2;
  g->normalSets[0] = 1;
  GEOM_PurgeDeletedElements(g.get());
  REQUIRE(GEOM_WriteOBJ(path.c_str(), g.get()));
  const std::string text = read_file(path);
  // Corners use the default normal: it is written first.
  CHECK(text.find("#\t\tnumbVNormals    2\nv ") != std::string::npos);
  CHECK(text.find("vn 0.000000 0.000000 1.000000\nvn 1.000000 0.000000 0.000000\n") !=
        std::string::npos);
  CHECK(text.find("f 1//2 2//1 3//1\n") != std::string::npos);
  CHECK(text.find("s off\n") == std::string::npos);
  // When no corner uses it, only the mesh's own normals are written.
  for (int32_t c = 0; c < g->numbSets; ++c)
    g->normalSets[c] = 1;
  REQUIRE(GEOM_WriteOBJ(path.c_str(), g.get()));
  const std::string own = read_file(path);
  CHECK(own.find("#\t\tnumbVNormals    1\nv ") != std::string::npos);
  CHECK(own.find("vn 1.000000 0.000000 0.000000\nusemtl") != std::string::npos);
  CHECK(own.find("f 1//1 2//1 3//1\n") != std::string::npos);
  GeomPtr again(GEOM_ReadGeometryFile(path.c_str(), nullptr, nullptr));
  REQUIRE(again);
  CHECK(again->numbVNormals == 2);
  CHECK(again->normals[1] == n);
  CHECK(again->normalSets[0] == 1);
  REQUIRE(GEOM_WriteOBJ(path.c_str(), g.get()));

  // A failed write keeps the old file; the twin goes only after a good write.
  CHECK_FALSE(GEOM_WriteOBJ((scratch("missing-folder") + "/x.obj").c_str(), g.get()));
  CHECK_FALSE(GEOM_WriteOBJ(path.c_str(), nullptr));
  CHECK(read_file(path) == own);
  write_file(scratch("written.obz"), "old twin");
  REQUIRE(GEOM_WriteOBJ(path.c_str(), g.get()));
  CHECK(access(scratch("written.obz").c_str(), F_OK) != 0);
}
