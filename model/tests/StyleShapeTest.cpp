// Styles and shapes: defaults, effect slots, records in both formats, edge upkeep and queries.

#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_Shape.h"
#include "model/K_ShapeStyle.h"
#include "model/K_Style.h"
#include "model/K_StyleMenus.h"
#include "model/tests/ChannelTestSupport.h"
#include "model/tests/MeshTestSupport.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_ConsoleError.h"
#include "foundation/QK_IoStream.h"
#include "foundation/QK_MemStream.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// A registered effect with one setting, written in both formats.
class TestEffect : public K_ShapeStyle {
 public:
  K_ShapeStyle* Duplicate() const override { return new TestEffect(*this); }
  int32_t StyleType() const override { return SS_CRAYON; }
  bool ReadLegacy(QK_IoStream& s, const char*, const char*, KivoDoc*) override {
    return s.ReadFloat(&fAmount);
  }
  void WriteLegacy(QK_IoStream& s, const char*, KivoDoc*) override {
    s.WriteFloat(fAmount);
    s.WriteText(" ");
  }
  bool ReadJSON(KivoDocReader& r, const char*, const char*, KivoDoc*) override {
    r.ReadFloat("amount", &fAmount, false);
    return true;
  }
  void WriteJSON(KivoDocWriter& w, const char*) override {
    w.StartObject();
    w.WriteStringMember("type", "TestEffect");
    w.WriteFloatMember("amount", fAmount);
    w.EndObject();
  }
  float fAmount = 0.5f;
};

struct RegisterTestEffect {
  RegisterTestEffect() {
    RegisterShapeStyle(SS_CRAYON, [] { return static_cast<K_ShapeStyle*>(new TestEffect); });
  }
} gRegister;

std::string legacy(const std::function<void(QK_IoStream&)>& write, int32_t version) {
  QK_MemStream out;
  REQUIRE(out.OpenForWriting(0) == 0);
  out.fVersion = version;
  write(out);
  return std::string(out.Data(), out.Length());
}

bool read_legacy(const std::string& text, int32_t version,
                 const std::function<bool(QK_IoStream&)>& read) {
  QK_MemStream in;
  in.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
  in.fVersion = version;
  return read(in);
}

std::string json(const std::function<void(KivoDocWriter&)>& write, bool fileMode = false) {
  KivoDocWriter w(fileMode ? "/tmp/a.kivoproj" : nullptr, SourceRootSet(), false);
  write(w);
  return std::string(w.Text(), w.Length());
}

bool read_json(const std::string& text, const std::function<bool(KivoDocReader&)>& read,
               bool fileMode = false) {
  KivoDocReader r(SourceRootSet(), fileMode ? "/tmp/a.kivoproj" : nullptr);
  REQUIRE(r.Parse(text.c_str(), text.size(), nullptr));
  return read(r);
}


// A mesh of one curve through the positions, with a shape on the segments given.
struct ShapeFixture {
  K_Mesh mesh;
  K_Curve* curve = nullptr;
  K_Shape* shape = nullptr;
  ShapeFixture(std::initializer_list<QK_Vector2> positions, bool closed,
               std::initializer_list<int32_t> segments) {
    CurveSpec spec{{}, closed};
    for (size_t i = 0; i < positions.size(); ++i) spec.points.push_back(static_cast<int32_t>(i));
    BuildMesh(mesh, positions, {spec});
    curve = mesh.Curve(0);
    shape = AddShape(mesh, {});
    for (int32_t seg : segments) shape->AddEdge(0, seg);
  }
  std::vector<int32_t> Segments() const {
    std::vector<int32_t> out;
    for (int32_t n = 0; n < shape->CountEdges(); ++n) {
      int32_t c = -1, s = -1;
      shape->GetEdge(n, &c, &s);
      out.push_back(s);
    }
    return out;
  }
};

const QK_Vector2 kSquare[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
}  // namespace

// ================================================================================================
// Styles
// ================================================================================================

TEST_CASE("styles start with one colour key at their frame; copies keep the uuid", "[model][style]") {
  K_Style at24(24);
  CHECK(Frames(at24.fFillCol) == std::vector<int32_t>{24});
  CHECK(Frames(at24.fLineCol) == std::vector<int32_t>{24});
  CHECK(at24.fLineCol.value.a == 255);
  CHECK(at24.fLineCol.value.r == 0);
  K_Style other(0);
  CHECK(std::strcmp(at24.fUUID.Buffer(), other.fUUID.Buffer()) != 0);
  at24.SetFillEffect(K_NewShapeStyle(kStyleCommandFirst + SS_CRAYON));
  const K_Style copy(at24);
  CHECK(std::strcmp(copy.fUUID.Buffer(), at24.fUUID.Buffer()) == 0);
  REQUIRE(copy.fFillStyle);
  CHECK(copy.fFillStyle.get() != at24.fFillStyle.get());
}

TEST_CASE("the factory makes registered effects only", "[model][style]") {
  CHECK(K_NewShapeStyle(kStyleCommandFirst + SS_CRAYON) != nullptr);
  for (int32_t code : {kStyleCommandNone, kStyleCommandFirst + SS_SOFT, kStyleCommandFirst + 14,
                       kStyleCommandFirst + 99, -1, INT32_MAX})
    CHECK(K_NewShapeStyle(code) == nullptr);
  std::unique_ptr<K_ShapeStyle> viaScriptName(NewShapeStyleForCommand(kStyleCommandFirst + 12));
  CHECK(viaScriptName->StyleType() == SS_CRAYON);
}

TEST_CASE("effect setters fill the free fill slot and replace the line effect", "[model][style]") {
  K_Style s(0);
  for (int i = 0; i < 3; ++i) s.SetFillEffect(std::make_unique<TestEffect>());
  CHECK((s.fFillStyle && s.fFillStyle2));
  auto first = std::make_unique<TestEffect>();
  first->fAmount = 1;
  s.SetLineEffect(std::move(first));
  s.SetLineEffect(std::make_unique<TestEffect>());
  CHECK(static_cast<TestEffect*>(s.fLineStyle.get())->fAmount == 0.5f);
}

TEST_CASE("style legacy records round-trip byte for byte at each written version", "[model][style]") {
  K_Style s(0);
  s.fName = "Ink";
  s.fLineWidth = 0.125f;
  s.fLineCaps = 0;
  s.fBrushName = "Brush5_splat";
  s.fBrushAngleDrift = 0.5f;
  s.fFillCol.SetValueRgb(10, rgb_color{10, 20, 30, 40});
  auto effect = std::make_unique<TestEffect>();
  effect->fAmount = 2.5f;
  s.fFillStyle2 = std::move(effect);
  for (int32_t version : {37, 46, 54}) {
    CAPTURE(version);
    const std::string text = legacy([&](QK_IoStream& o) { s.WriteLegacy(o, false, false); }, version);
    K_Style back(0);
    REQUIRE(read_legacy(text, version, [&](QK_IoStream& i) { return back.ReadLegacy(i, false, false); }));
    CHECK(std::string(back.fBrushName.Buffer()) == "Brush5_splat");
    CHECK(text.find(version == 37 ? "\"Brush0_splat\"" : "\"Brush5_splat\"") != std::string::npos);
    CHECK(std::string(s.fBrushName.Buffer()) == "Brush5_splat");
    CHECK_FALSE(back.fFillStyle);
    REQUIRE(back.fFillStyle2);
    CHECK(static_cast<TestEffect*>(back.fFillStyle2.get())->fAmount == 2.5f);
    CHECK(back.fFillCol.CountKeys() == 2);
    CHECK(legacy([&](QK_IoStream& o) { back.WriteLegacy(o, false, false); }, version) == text);
    // Fields that arrived after 46 keep their read-time defaults in older records.
    CHECK(back.fBrushAngleDrift == (version > 49 ? 0.5f : 0.0f));
    CHECK(back.fBrushMergedAlpha == (version < 50));
  }
  const std::string full = legacy([&](QK_IoStream& o) { s.WriteLegacy(o, false, false); }, 54);
  CHECK(full.find(s.fUUID.Buffer()) != std::string::npos);
}

TEST_CASE("style legacy records of old versions take the defaults of their time", "[model][style]") {
  K_Style s(0);
  struct Case {
    int32_t version;
    bool caps, tint;
    int32_t wantCaps;
    bool wantTint;
  } cases[] = {{16, false, false, 0, true}, {25, false, true, 0, false},
               {26, false, true, 1, false}, {27, true, true, 7, false}, {37, true, true, 7, false}};
  for (const Case& c : cases) {
    CAPTURE(c.version);
    // Name and fill part as old files hold them (no uuid before 48), then the line part by hand.
    const std::string fill = legacy([&](QK_IoStream& o) {
      o.WriteText("\"Old\"\ntrue\n");
      s.fFillCol.WriteLegacy(o, true, false);
    }, c.version);
    const std::string lineCol =
        legacy([&](QK_IoStream& o) { s.fLineCol.WriteLegacy(o, true, false); }, c.version);
    const std::string text = fill + "true 0.25\ntrue\n" + lineCol + (c.caps ? "7\n" : "") +
                             "\"Brush0x\"\nfalse\n1\n0.5\ntrue\n" + (c.tint ? "false\n" : "") +
                             "-1\n-1\n-1\n";
    K_Style back(0);
    REQUIRE(read_legacy(text, c.version, [&](QK_IoStream& i) { return back.ReadLegacy(i, false, false); }));
    CHECK(back.fLineCaps == c.wantCaps);
    CHECK(back.fBrushTint == c.wantTint);
    CHECK(back.fLineWidth == 0.25f);
    CHECK(back.fBrushSpacing == 0.5f);
    CHECK(std::string(back.fBrushName.Buffer()) == "Brush5x");
  }
}

TEST_CASE("style records fail on unknown effects and cut text", "[model][style]") {
  K_Style s(0);
  s.fLineStyle = std::make_unique<TestEffect>();
  std::string text = legacy([&](QK_IoStream& o) { s.WriteLegacy(o, false, false); }, 54);
  const size_t at = text.rfind("12\n");
  REQUIRE(at != std::string::npos);
  std::string unknown = text;
  unknown.replace(at, 2, "99");
  K_Style back(0);
  CHECK_FALSE(read_legacy(unknown, 54, [&](QK_IoStream& i) { return back.ReadLegacy(i, false, false); }));
  // Every cut before the effect's last token loses a token the record needs.
  for (size_t cut = 0; cut < text.rfind("0.5"); cut += 7) {
    K_Style partial(0);
    CHECK_FALSE(read_legacy(text.substr(0, cut), 54,
                            [&](QK_IoStream& i) { return partial.ReadLegacy(i, false, false); }));
  }
  K_Style j(0);
  CHECK_FALSE(read_json(R"({"fill_style_id": 99})", [&](KivoDocReader& r) { return j.ReadJSON(r); }));
  CHECK(read_json(R"({"fill_style_id": 12})", [&](KivoDocReader& r) { return j.ReadJSON(r); }));
  REQUIRE(j.fFillStyle);
  CHECK(static_cast<TestEffect*>(j.fFillStyle.get())->fAmount == 0.5f);
  CHECK_THROWS(read_json(R"({"line_width": 1})", [&](KivoDocReader& r) { return j.ReadJSON(r); }));
}

TEST_CASE("style JSON round-trips, random order included; the legacy record drops it", "[model][style]") {
  K_Style s(0);
  s.fName = "Ink";
  s.fBrushRandomOrder = false;
  s.fBrushSpacing = 0.75f;
  s.fLineStyle = std::make_unique<TestEffect>();
  const std::string text = json([&](KivoDocWriter& w) { s.WriteJSON(w); });
  K_Style back(0);
  REQUIRE(read_json(text, [&](KivoDocReader& r) { return back.ReadJSON(r); }));
  CHECK_FALSE(back.fBrushRandomOrder);
  CHECK(back.fBrushSpacing == 0.75f);
  CHECK(std::strcmp(back.fUUID.Buffer(), s.fUUID.Buffer()) == 0);
  REQUIRE(back.fLineStyle);
  CHECK(json([&](KivoDocWriter& w) { back.WriteJSON(w); }) == text);
  K_Style viaLegacy(0);
  const std::string rec = legacy([&](QK_IoStream& o) { s.WriteLegacy(o, false, false); }, 54);
  REQUIRE(read_legacy(rec, 54, [&](QK_IoStream& i) { return viaLegacy.ReadLegacy(i, false, false); }));
  CHECK(viaLegacy.fBrushRandomOrder);
}

TEST_CASE("style equality looks at brush settings only with a brush", "[model][style]") {
  K_Style a(0), b(0);
  b.fBrushSpacing = 0.5f;
  b.fName = "other";
  CHECK(a.ArePropertiesEqual(b));
  a.fBrushName = b.fBrushName = "Chalk";
  CHECK_FALSE(a.ArePropertiesEqual(b));
  b.fBrushSpacing = a.fBrushSpacing;
  CHECK(a.ArePropertiesEqual(b));
  b.fLineCol.SetValueRgb(5, rgb_color{0, 0, 0, 255});  // same colour, one more key
  CHECK_FALSE(a.ArePropertiesEqual(b));
}

TEST_CASE("style menus offer their effects with the plain entry chosen", "[model][style]") {
  struct Case {
    const std::vector<StyleMenuItem>* items;
    size_t count;
    std::vector<int32_t> commands;
  } cases[] = {{&FillStyleMenuItems(), 13, {10202, 10203, 10205, 10207, 10212, 10213, 10214, 10215, -1000, 10204, 10206}},
               {&LineStyleMenuItems(), 14,
                {10202, 10203, 10205, 10207, 10212, 10213, 10214, -1000, 10204, 10206, 10210, 10211}}};
  for (const Case& c : cases) {
    REQUIRE(c.items->size() == c.count);
    std::vector<int32_t> commands;
    for (const StyleMenuItem& item : *c.items) {
      if (!item.label) continue;
      commands.push_back(item.command);
      CHECK(item.enabled == (item.command != -1000));
      CHECK(item.checked == (item.command == kStyleCommandNone));
    }
    CHECK(commands == c.commands);
    for (const StyleMenuItem& item : *c.items)  // both headings use the line menu's text
      if (item.command == -1000) CHECK(std::string(item.label) == "/Menus/LineStyle/LegacyEffects=Legacy Effects");
  }
  // Seeding touches gradients only.
  struct Seeded : TestEffect {
    int32_t type;
    explicit Seeded(int32_t t) : type(t) {}
    int32_t StyleType() const override { return type; }
    void SeedColor(const rgb_color& c) override { fAmount = c.r; }
  };
  Seeded gradient(SS_GRADIENT2), halo(SS_HALO);
  SeedNewShapeStyle(&gradient, rgb_color{255, 0, 0, 255});
  SeedNewShapeStyle(&halo, rgb_color{255, 0, 0, 255});
  SeedNewShapeStyle(nullptr, rgb_color{255, 0, 0, 255});
  CHECK(gradient.fAmount == 255);
  CHECK(halo.fAmount == 0.5f);
}

// ================================================================================================
// Shapes
// ================================================================================================

TEST_CASE("shapes start with one key per effect channel and a style that defines nothing", "[model][shape]") {
  K_Shape s(12);
  for (const AnimChannel* ch : std::initializer_list<const AnimChannel*>{
           &s.fEffectScale, &s.fEffectRotation, &s.fEffectOffset, &s.f3DThickness})
    CHECK(Frames(*ch) == std::vector<int32_t>{12});
  CHECK(s.fEffectScale.value == 1.0f);
  CHECK(s.f3DThickness.value == 0.125f);
  CHECK_FALSE((s.fMyStyle.fDefineFillCol || s.fMyStyle.fDefineLineCol || s.fMyStyle.fDefineLineWidth));
  for (int i = 0; i < 9; ++i) s.AddEdge(0, i);
  CHECK(s.EdgeCapacity() == 16);
  Console console;
  int32_t c = 7, seg = 8;
  s.GetEdge(9, &c, &seg);
  s.DeleteEdge(-1);
  CHECK((c == 7 && seg == 8 && s.CountEdges() == 9));
  CHECK(console.lines == std::vector<std::string>{"K_Shape::GetEdge - out of range",
                                                  "K_Shape:DeleteEdge - out of range"});
}

TEST_CASE("edges are chained where their ends meet; single runs need consecutive segments", "[model][shape]") {
  struct Case {
    std::vector<int32_t> segments;
    std::vector<int32_t> ordered;
    bool singleRun;
  } cases[] = {{{0, 1, 2}, {0, 1, 2}, true},
               {{0, 2, 1}, {0, 1, 2}, true},
               {{3, 0}, {3, 0}, false},
               {{2, 0, 3, 1}, {2, 3, 0, 1}, false}};
  for (const Case& c : cases) {
    ShapeFixture f({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, true, {});
    for (int32_t s : c.segments) f.shape->AddEdge(0, s);
    CHECK(f.Segments() == c.ordered);
    CHECK(f.shape->IsSingleRun() == c.singleRun);
  }
  // A flagged edge is never chained to; with repair off the order only becomes pending.
  ShapeFixture f({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, true, {});
  f.shape->AddEdge(0, 0);
  f.shape->AddEdge(0, 2);
  f.shape->AddEdge(0, 1, 1);
  CHECK(f.Segments() == std::vector<int32_t>{0, 2, 1});
  f.mesh.fAutoRepair = false;
  f.shape->DeleteEdge(1);
  CHECK(f.shape->IsOrderPending());
}

TEST_CASE("inserted and deleted points keep the edges on their segments", "[model][shape]") {
  const auto sorted = [](std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  SECTION("insert into a closed curve") {
    for (int32_t position : {2, 0}) {
      ShapeFixture f({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, true, {0, 1, 2, 3});
      f.shape->PointInserted(0, position);
      CHECK(sorted(f.Segments()) == std::vector<int32_t>{0, 1, 2, 3, 4});
    }
  }
  SECTION("delete from closed and open curves") {
    ShapeFixture closed({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, true, {0, 1, 2, 3});
    closed.shape->PointDeleted(0, 1);
    CHECK(sorted(closed.Segments()) == std::vector<int32_t>{0, 1, 2});
    ShapeFixture open({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, false, {0, 1, 2});
    open.shape->PointDeleted(0, 3);
    CHECK(sorted(open.Segments()) == std::vector<int32_t>{0, 1});
  }
}

TEST_CASE("shape point queries", "[model][shape]") {
  ShapeFixture f({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, true, {3});
  CHECK(f.shape->ContainsPoint(0));  // the closing segment ends at the first point
  CHECK(f.shape->ContainsPoint(3));
  CHECK_FALSE(f.shape->ContainsPoint(1));
  CHECK(f.shape->CountPoints() == 2);
  CHECK((f.shape->GetPoint(0) == 3 && f.shape->GetPoint(1) == 0));
  f.mesh.Point(3)->fSelected = true;
  CHECK_FALSE(f.shape->AllPointsSelected());
  f.mesh.Point(0)->fSelected = true;
  CHECK(f.shape->AllPointsSelected());
  Console console;
  CHECK_FALSE(f.shape->ContainsPoint(9));
  CHECK(f.shape->GetPoint(5) == -1);
  CHECK(console.lines.size() == 2);
}

TEST_CASE("edges rebuilt after renumbering keep their own flags", "[model][shape]") {
  ShapeFixture f({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, true, {});
  f.shape->AddEdge(0, 0, 0);
  f.shape->AddEdge(0, 1, 1);
  f.shape->AddEdge(0, 2, 0);
  f.shape->SaveEdgePoints();
  // Open the curve at its end: the edge of segment 0 no longer has a segment to find.
  f.curve->DeletePoint(0);
  f.shape->RestoreEdgesFromPoints();
  REQUIRE(f.shape->CountEdges() == 2);
  // Segment 1 (points 1-2) is now segment 0 and must stay flagged; points 2-3 stay unflagged.
  CHECK(f.Segments() == std::vector<int32_t>{0, 1});
  CHECK(f.shape->EdgeFlags(0) == 1);
  CHECK(f.shape->EdgeFlags(1) == 0);
}

TEST_CASE("colour at a point blends coloured points and falls back to the base colour", "[model][shape]") {
  ShapeFixture f({{0, 0}, {1, 0}}, false, {0});
  f.shape->fMyStyle.fFillCol.SetValueRgb(0, rgb_color{10, 20, 30, 255});
  const rgb_color base = f.shape->ColorAtPoint(QK_Vector2(0.5f, 0.5f));
  CHECK((base.r == 10 && base.g == 20 && base.b == 30));
  // Coincident points make the scale infinite: still the base colour, never a NaN colour.
  ShapeFixture dot({{2, 2}, {2, 2}}, false, {0});
  dot.mesh.Point(0)->fColored = true;
  dot.shape->fMyStyle.fFillCol.SetValueRgb(0, rgb_color{1, 2, 3, 4});
  const rgb_color c = dot.shape->ColorAtPoint(QK_Vector2(2, 2));
  CHECK((c.r == 1 && c.g == 2 && c.b == 3 && c.a == 4));
  // Without fill, the second inherited style wins over the first when the own one is silent.
  K_Style first(0), second(0);
  first.fLineCol.SetValueRgb(0, rgb_color{100, 0, 0, 255});
  second.fLineCol.SetValueRgb(0, rgb_color{0, 200, 0, 255});
  K_Shape loose(0);
  loose.fHasFill = false;
  loose.fInheritedStyle = &first;
  loose.fInheritedStyle2 = &second;
  CHECK(loose.ColorAtPoint(QK_Vector2(0, 0)).g == 200);
}

TEST_CASE("bounds and effect handles", "[model][shape]") {
  ShapeFixture f({{0, 0}, {2, 0}, {2, 1}}, false, {0, 1});
  for (int32_t i = 0; i < 3; ++i) f.curve->SetCurvature(i, PEAKED, 0);
  QK_Vector2 min, max;
  f.shape->ShapeBounds(&min, &max);
  CHECK((min.x == Approx(0) && max.x == Approx(2) && min.y == Approx(0).margin(1e-5)));
  CHECK(max.y == Approx(1));
  // No mesh, or an edge the mesh does not hold: the untouched start box.
  K_Shape loose(0);
  loose.AddEdge(4, 0);
  loose.ShapeBounds(&min, &max);
  CHECK((min.x == 1e6f && max.x == -1e6f));
  f.shape->AddEdge(5, 9);
  f.shape->ShapeBounds(&min, &max, 0);
  CHECK(max.x == Approx(2));
  f.shape->DropInvalidEdges();
  CHECK(f.shape->CountEdges() == 2);
  ShapeFixture dot({{3, 3}, {3, 3}}, false, {0});
  const QK_Vector2 h2 = dot.shape->EffectHandle2();
  CHECK((h2.x == Approx(3) && h2.y == Approx(3.0005f)));
}

TEST_CASE("shape legacy records round-trip at each written version", "[model][shape]") {
  ShapeFixture f({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, true, {0, 1, 2});
  K_Shape& s = *f.shape;
  s.fName = "Body";
  s.fHidden = true;
  s.fHasOutline = true;
  s.fEffectScale.SetValue(8, 2.0f);
  K_Style named(0);
  named.fName = "Skin";
  s.fInheritedStyle = &named;
  s.fInheritedStyleName2 = "Unresolved";
  for (int32_t version : {37, 46, 54}) {
    CAPTURE(version);
    const std::string text = legacy([&](QK_IoStream& o) { s.WriteLegacy(o); }, version);
    CHECK(text.find(version > 46 ? named.fUUID.Buffer() : "\"Skin\"") != std::string::npos);
    K_Shape back(0);
    REQUIRE(read_legacy(text, version, [&](QK_IoStream& i) { return back.ReadLegacy(i, 3); }));
    CHECK(back.CountEdges() == 3);
    int32_t c = -1, seg = -1;
    back.GetEdge(2, &c, &seg);
    CHECK((c == 3 && seg == 2));
    CHECK(back.fHidden);  // memory streams carry it
    CHECK(back.fEffectScale.CountKeys() == 2);
    CHECK(back.fShapeID == (version > 46 ? s.fShapeID : -1));
    CHECK(std::string(back.fInheritedStyleName2.Buffer()) == "Unresolved");
    K_Shape same(0);
    REQUIRE(read_legacy(text, version, [&](QK_IoStream& i) { return same.ReadLegacy(i, 0); }));
    same.fInheritedStyle = &named;
    same.fShapeID = s.fShapeID;
    CHECK(legacy([&](QK_IoStream& o) { same.WriteLegacy(o); }, version) == text);
  }
  const std::string text = legacy([&](QK_IoStream& o) { s.WriteLegacy(o); }, 54);
  for (size_t cut = 0; cut < text.size() - 8; cut += 11) {
    K_Shape partial(0);
    CHECK_FALSE(read_legacy(text.substr(0, cut), 54, [&](QK_IoStream& i) { return partial.ReadLegacy(i, 0); }));
  }
}

TEST_CASE("shape JSON round-trips; uneven edge arrays make the shortest count", "[model][shape]") {
  ShapeFixture f({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}, true, {0, 1});
  f.shape->fHidden = true;
  f.shape->fMyStyle.fFillStyle = std::make_unique<TestEffect>();
  for (const bool fileMode : {false, true}) {
    const std::string text = json([&](KivoDocWriter& w) { f.shape->WriteJSON(w); }, fileMode);
    CHECK((text.find("\"hidden\"") == std::string::npos) == fileMode);
    K_Shape back(0);
    REQUIRE(read_json(text, [&](KivoDocReader& r) { return back.ReadJSON(r, 0); }, fileMode));
    CHECK(back.CountEdges() == 2);
    CHECK(back.fHidden == !fileMode);
    CHECK(back.fMyStyle.fFillStyle);
    back.fShapeID = f.shape->fShapeID;
    CHECK(json([&](KivoDocWriter& w) { back.WriteJSON(w); }, fileMode) == text);
  }
  K_Shape uneven(0);
  REQUIRE(read_json(R"({"edges": {"curve": [0, 0, 0], "segment": [1, 2], "flag": [0, 1, 1, 1]}, "style": {}})",
                    [&](KivoDocReader& r) { return uneven.ReadJSON(r, 0); }));
  CHECK(uneven.CountEdges() == 2);
  CHECK(uneven.EdgeFlags(1) == 1);
  // A shape read without edges has no room, and adding one still works.
  K_Shape empty(0);
  REQUIRE(read_json(R"({"edges": {}, "style": {}})", [&](KivoDocReader& r) { return empty.ReadJSON(r, 0); }));
  CHECK(empty.EdgeCapacity() == 0);
  empty.AddEdge(0, 0);
  CHECK((empty.CountEdges() == 1 && empty.EdgeCapacity() >= 1));
  K_Shape noStyle(0);
  CHECK_THROWS(read_json(R"({"name": "x"})", [&](KivoDocReader& r) { return noStyle.ReadJSON(r, 0); }));
}

TEST_CASE("style handling of shapes", "[model][shape]") {
  K_Shape a(0), b(0);
  a.fMyStyle.fDefineLineWidth = true;
  a.fMyStyle.fLineWidth = 0.25f;
  a.fMyStyle.fBrushRandomOrder = false;
  a.fMyStyle.fLineStyle = std::make_unique<TestEffect>();
  a.f3DThickness.SetValue(4, 1.0f);
  a.fInheritedStyleName = "Skin";
  b.CopyStyleProperties(&a, false, false);
  CHECK(b.ArePropertiesEqual(a));
  CHECK(b.f3DThickness.CountKeys() == 2);
  CHECK(b.fMyStyle.fLineStyle);
  CHECK(b.fMyStyle.fBrushRandomOrder);  // not part of the copied record
  b.MakePlain();
  CHECK_FALSE(b.fMyStyle.fLineStyle);
  CHECK_FALSE(b.ArePropertiesEqual(a));
}
