// Mesh points and curves: links, control-point rules, handles, positions, records and geometry.

#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/tests/ChannelTestSupport.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_FileStream.h"
#include "foundation/QK_MemStream.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <cstring>
#include <memory>
#include <string>

namespace {
// A mesh with points at the positions and one curve through them in order.
struct CurveFixture {
  K_Mesh mesh;
  K_Curve* curve = nullptr;
  CurveFixture(std::initializer_list<QK_Vector2> positions, bool closed = false,
               int32_t rules = CURVE_INTERP_V7) {
    mesh.fCurveInterpretation = rules;
    mesh.AppendCurve(std::make_unique<K_Curve>());
    curve = mesh.Curve(0);
    int32_t i = 0;
    for (const QK_Vector2& p : positions) {
      auto point = std::make_unique<K_Point>(0);
      point->SetPos(p, 0);
      K_Point* raw = point.get();
      mesh.AppendPoint(std::move(point));
      curve->AddPoint(raw, i++, 0);
    }
    curve->fClosed = closed;
  }
  void Controls(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2, QK_Vector2& p3,
                bool exact = true) {
    curve->ComputeControlPoints(s, p0, c1, c2, p3, exact, true);
  }
};

bool Near(const QK_Vector2& a, const QK_Vector2& b, float tol = 1e-4f) {
  return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}
}  // namespace

TEST_CASE("points hold their channels at the creation frame and their curve links", "[model][mesh]") {
  K_Point at12(12);
  for (const AnimChannel* ch : std::initializer_list<const AnimChannel*>{
           &at12.fAnimPos, &at12.fWidth, &at12.fColor, &at12.fColorStrength})
    CHECK(Frames(*ch) == std::vector<int32_t>{12});
  CHECK(at12.fParent == -2);

  ConsoleLines console;
  CurveFixture f({{0, 0}, {1, 0}, {2, 0}});
  K_Point* middle = f.mesh.Point(1);
  int32_t pos = -1;
  CHECK(middle->Curve(0, &pos) == f.curve);
  CHECK(pos == 1);
  K_Point lonely;
  CHECK(lonely.Curve(0, &pos) == nullptr);
  CHECK(console.lines == std::vector<std::string>{"K_Point:Curve - out of range"});
  CHECK(f.mesh.Point(0)->IsEndpoint());
  CHECK_FALSE(middle->IsEndpoint());
  int32_t c, s;
  f.mesh.Point(2)->GetEndpointEdge(&c, &s);
  CHECK((c == 0 && s == 1));
  f.curve->fClosed = true;
  CHECK_FALSE(f.mesh.Point(0)->IsEndpoint());
  middle->AddCurveLink(f.curve, 7);
  middle->AddCurveLink(f.curve, 8);
  CHECK(middle->Curve(-1, &pos) == f.curve);
  CHECK(pos == 8);
  CHECK((middle->Curve(3, &pos) == f.curve && pos == 1));
  middle->DeleteCurve(5);
  CHECK(console.lines.back() == "K_Point:DeleteCurve - out of range");
}

TEST_CASE("control points follow the curve rules", "[model][mesh]") {
  QK_Vector2 p0, c1, c2, p3;
  CurveFixture two({{0, 0}, {3, 0}});
  two.Controls(0, p0, c1, c2, p3);
  CHECK(Near(c1, {0.999999f, 0}));  // 0.333333 of the chord from each end
  CHECK(Near(c2, {2.000001f, 0}));

  // Interior smooth points (0.3) with neutral handles: c1 - p0 is the smooth tangent scaled to
  // 0.3 of the chord. On a symmetric zigzag the tangent at b is parallel to a..c.
  CurveFixture zig({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  zig.Controls(1, p0, c1, c2, p3);
  const float chord = std::sqrt(2.0f);
  CHECK(Near(c1 - p0, {0.3f * chord, 0}));
  // The first segment of an open curve: a smooth second point gives the first handle 0.0001 of
  // the chord; a peaked one 0.333333.
  zig.Controls(0, p0, c1, c2, p3);
  CHECK(Near(c1 - p0, QK_Vector2(1, 1) * (0.0001f), 1e-5f));
  zig.curve->SetCurvature(1, 0, 0);
  zig.Controls(0, p0, c1, c2, p3);
  CHECK(Near(c1 - p0, QK_Vector2(1, 1) * 0.333333f));

  // Legacy rules on a closed curve: every tangent parallel to the chord between the neighbours.
  CurveFixture legacy({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true, CURVE_INTERP_LEGACY);
  legacy.Controls(0, p0, c1, c2, p3);
  const QK_Vector2 t = c1 - p0;  // parallel to P(1) - P(3) = (2, -2)
  CHECK(std::fabs(t.x + t.y) < 1e-5f);
  // Weight 2 doubles a handle; an offset of pi/2 turns it a quarter counter-clockwise.
  CurveFixture h({{0, 0}, {3, 0}});
  h.curve->SetWeight(0, 2, 0);
  h.Controls(0, p0, c1, c2, p3);
  CHECK(Near(c1, {1.999998f, 0}));
  h.curve->SetOffset(0, 1.5707964f, 0);
  h.Controls(0, p0, c1, c2, p3);
  CHECK(Near(c1, {0, 1.999998f}));
}

TEST_CASE("control points at a frame use the animated positions", "[model][mesh]") {
  CurveFixture f({{0, 0}, {3, 0}});
  f.mesh.Point(1)->fAnimPos.SetValue(10, QK_Vector2(6, 0));
  QK_Vector2 p0, c1, c2, p3;
  f.curve->ComputeControlPointsAtFrame(0, p0, c1, c2, p3, 10, true);
  CHECK((Near(p3, {6, 0}) && Near(c1, {1.999998f, 0})));
  f.curve->ComputeControlPointsAtFrame(0, p0, c1, c2, p3, 0, true);
  CHECK(Near(p3, {3, 0}));  // the current frame: the cached animated positions
}

TEST_CASE("handles are set, corrected and judged sharp", "[model][mesh]") {
  CurveFixture f({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  f.curve->SetCurvature(1, 0, 0);
  f.curve->SetControlHandle(1, QK_Vector2(2, 1.5f), 0, false);
  CHECK(f.curve->GetCurvature(1, 0) == Approx(0.3f));  // a peaked point becomes smooth first
  CHECK(Near(f.curve->GetControlHandle(1, false), {2, 1.5f}, 1e-3f));
  CHECK(f.curve->AreHandlesSharp(1));  // in and out offsets now differ
  CHECK_FALSE(f.curve->AreHandlesSharp(0));
  // Positions wrap by the remainder, at once even for the most negative index.
  CHECK(f.curve->Point(INT32_MIN + 1) == f.curve->Point(1));  // -2147483647 = -536870912*4 + 1
  CHECK(f.curve->Curvature(INT32_MIN) == f.curve->Curvature(0));
  CHECK(f.curve->Point(-1) == f.curve->Point(3));

  AnimVal* offset = f.curve->Offset(2, true);
  offset->SetValue(0, -3.0f);
  offset->SetValue(10, 3.5f);
  f.curve->CorrectControlHandleAngles(2, 10);
  CHECK(offset->GetValue(10) == Approx(3.5f - 6.2831855f));
  f.curve->SetOffset(2, 4.0f, 0, true);  // a first key is brought into -pi..pi
  CHECK(offset->GetValue(0) == Approx(4.0f - 6.2831855f));
  // Huge and infinite angles neither hang nor turn into garbage.
  f.curve->SetOffset(2, 1e30f, 0, true);
  CHECK(std::fabs(offset->GetValue(0)) <= 3.1415927f);
  f.curve->SetOffset(2, std::numeric_limits<float>::infinity(), 0, true);
  CHECK(std::isinf(offset->GetValue(0)));
}

TEST_CASE("inserting and removing positions keeps links and channels straight", "[model][mesh]") {
  CurveFixture f({{0, 0}, {1, 0}, {2, 0}}, true);
  auto extra = std::make_unique<K_Point>(0);
  K_Point* raw = extra.get();
  f.mesh.AppendPoint(std::move(extra));
  f.curve->AddPoint(raw, 0, 10);
  CHECK(f.curve->CountPoints() == 4);
  CHECK(f.curve->Point(0) == raw);
  CHECK(f.curve->Point(-1) == f.mesh.Point(2));
  CHECK(f.curve->Point(4) == raw);
  CHECK(f.mesh.Point(0)->IsPointOnCurve(0, 1));
  CHECK(f.mesh.Point(2)->IsPointOnCurve(0, 3));
  CHECK(Frames(*f.curve->Curvature(0)) == std::vector<int32_t>{10});
  CHECK(Frames(*f.curve->Weight(0, true)) == std::vector<int32_t>{10});

  CurveFixture tri({{0, 0}, {1, 0}, {2, 0}}, true);
  tri.curve->DeletePoint(1);
  CHECK((tri.curve->CountPoints() == 2 && !tri.curve->fClosed));
  // The last position's channels are cleared when it is removed, so a later position starts fresh.
  tri.curve->SetCurvature(1, 0.9f, 20);
  tri.curve->DeletePoint(1);
  tri.curve->AddPoint(tri.mesh.Point(2), 1, 5);
  CHECK(Frames(*tri.curve->Curvature(1)) == std::vector<int32_t>{5});
  CHECK(tri.curve->GetCurvature(1, 5) == Approx(0.3f));

  ConsoleLines console;
  tri.curve->DeletePoint(7);
  tri.curve->AddPoint(nullptr, 9, 0);
  CHECK(console.lines == std::vector<std::string>{"K_Curve:DeletePoint - out of range",
                                                  "K_Curve:AddPoint - out of range"});
}

TEST_CASE("lengths, locations, ranges and nearest points", "[model][mesh]") {
  CurveFixture line({{0, 0}, {1, 0}});
  CHECK(line.curve->CurveLength() == Approx(1));
  CHECK(Near(line.curve->GetPercentLocation(0.5f), {0.5f, 0}, 1e-3f));
  CHECK(Near(line.curve->GetPercentTangent(0.5f), {0.0002f, 0}, 1e-5f));
  CHECK(Near(line.curve->GetPercentLocation(1), {1, 0}));
  CHECK(Near(line.curve->ClosestPointOnSegment(0, {0.25f, 3}), {0.25f, 0}, 0.02f));

  CurveFixture bent({{0, 0}, {1, 0}, {1, 3}});
  bent.curve->SetCurvature(1, 0, 0);  // peaked: two straight segments
  bent.curve->SetCurvature(0, 0, 0);
  bent.curve->SetCurvature(2, 0, 0);
  float start = -1, end = -1;
  bent.curve->GetSegmentRange(1, &start, &end);
  CHECK((start == Approx(0.25f) && end == Approx(1)));
  bent.curve->AddPoint(bent.mesh.Point(0), 3, 0);  // lengths recomputed after an edit
  CHECK(bent.curve->fLength < 0);

  CurveFixture spot({{2, 2}, {2, 2}, {2, 2}});
  CHECK(Near(spot.curve->GetPercentLocation(0.5f), {2, 2}));
  CurveFixture single({{2, 2}});
  start = end = 5;
  single.curve->GetSegmentRange(0, &start, &end);
  CHECK((start == 0 && end == 0));  // no length to share, no division by zero
  K_Curve empty;
  CHECK(Near(empty.GetPercentLocation(0.5f), {0, 0}));

  ConsoleLines console;
  CHECK(line.curve->SegmentLength(1) == 0);
  CHECK(console.lines == std::vector<std::string>{"K_Curve:SegmentLength - out of range"});
  float w0, w1;
  line.curve->SegmentWidths(0, &w0, &w1, -2);
  CHECK((w0 == 0 && w1 == 0));
}

TEST_CASE("colours blend along a segment by strength", "[model][mesh]") {
  CurveFixture f({{0, 0}, {10, 0}});
  K_Point* a = f.mesh.Point(0);
  K_Point* b = f.mesh.Point(1);
  a->fColored = true;
  a->fColor.SetValueRgb(0, rgb_color{255, 0, 0, 255});
  a->fColor.SetCurFrame(0);
  const rgb_color white{255, 255, 255, 255};
  QK_Vector2 foot;
  rgb_color c;
  float strength;
  f.curve->ColorNearSegment(&foot, 0, {0, 5}, &c, &strength, white);
  CHECK((c.r == 255 && c.g == 0));
  f.curve->ColorNearSegment(&foot, 0, {10, 5}, &c, &strength, white);
  CHECK((c.g == 255 && Near(foot, {10, 0})));
  b->fColorStrength.SetValue(0, 0);
  b->fColorStrength.SetCurFrame(0);
  f.curve->ColorNearSegment(&foot, 0, {10, 5}, &c, &strength, white);
  CHECK((c.r == 255 && c.g == 0));
  // Both strengths 0: the colours are blended evenly instead of dividing by zero.
  a->fColorStrength.SetValue(0, 0);
  a->fColorStrength.SetCurFrame(0);
  b->fColored = true;
  b->fColor.SetValueRgb(0, rgb_color{0, 0, 255, 255});
  b->fColor.SetCurFrame(0);
  f.curve->ColorNearSegment(&foot, 0, {5, 5}, &c, &strength, white);
  CHECK(c.g == 0);
}

TEST_CASE("points and curves round-trip through both formats", "[model][mesh]") {
  CurveFixture f({{0, 0}, {1, 2}, {3, 1}});
  K_Point* p = f.mesh.Point(1);
  p->fHidden = true;
  p->fColored = true;
  f.curve->SetWeight(1, 1.5f, 0, true);
  f.curve->SetSegmentOn(0, false);

  QK_MemStream out;
  REQUIRE(out.OpenForWriting(0) == 0);
  out.fVersion = 54;
  p->WriteLegacy(out);
  f.curve->WriteLegacy(out);
  const std::string block(out.Data(), out.Length());
  QK_MemStream in;
  in.OpenForReading(block.data(), static_cast<int32_t>(block.size()));
  in.fVersion = 54;
  K_Point p2(0);
  K_Curve c2;
  REQUIRE(p2.ReadLegacy(in, 4));
  REQUIRE(c2.ReadLegacy(in, 10));
  CHECK((p2.fHidden && p2.fColored && p2.fPos.x == 1 && p2.fPos.y == 2));
  CHECK((p2.fCurveIDs == std::vector<int32_t>{4} && p2.fCurvePositions == std::vector<int32_t>{1}));
  CHECK(c2.CountPoints() == 3);
  CHECK(c2.PointIndexAt(2) == 12);
  CHECK_FALSE(c2.IsSegmentOn(0));
  CHECK(c2.GetWeight(1, 0, true) == 1.5f);

  for (const bool fileMode : {false, true}) {
    KivoDocWriter w(fileMode ? "/tmp/a.kivoproj" : nullptr, SourceRootSet(), false);
    w.StartArray();
    p->WriteJSON(w);
    f.curve->WriteJSON(w);
    w.EndArray();
    KivoDocReader r(SourceRootSet(), fileMode ? "/tmp/a.kivoproj" : nullptr);
    REQUIRE(r.Parse(w.Text(), w.Length(), nullptr));
    K_Point jp(0);
    K_Curve jc;
    r.ReadArray(nullptr, false, nullptr);
    int32_t index = 0;
    const auto& root = r.TopValue();
    REQUIRE(root.Size() == 2);
    // Read each element as the mesh records do: the reader standing on the element.
    KivoDocReader r2(SourceRootSet(), fileMode ? "/tmp/a.kivoproj" : nullptr);
    const std::string wrapped = std::string("{\"a\":") + std::string(w.Text(), w.Length()) + "}";
    REQUIRE(r2.Parse(wrapped.c_str(), wrapped.size(), nullptr));
    r2.ReadArray("a", false, [&](uint32_t i) {
      r2.ReadCurrentObject(false, [&] {
        if (i == 0) jp.ReadJSON(r2, 2);
        else jc.ReadJSON(r2, 0);
      });
      ++index;
    });
    CHECK(index == 2);
    CHECK(jp.fHidden == !fileMode);  // hidden points come back visible from project files
    CHECK(jp.fCurveIDs == std::vector<int32_t>{2});
    CHECK(jc.CountPoints() == 3);
    CHECK(jc.GetWeight(1, 0, true) == 1.5f);
    CHECK(jc.GetWeight(0, 0, true) == 1);
  }
  // Versions: a width stored as one number before 13; no colour items before 47.
  const std::string v12 = "[ keys 1 0 1 0.1 0.5 0 5 6 ] 0.5 -2 true true 0 \n";  // memory: flags
  QK_MemStream old;
  old.OpenForReading(v12.data(), static_cast<int32_t>(v12.size()));
  old.fVersion = 12;
  K_Point p12(0);
  REQUIRE(p12.ReadLegacy(old, 0));
  CHECK((p12.fWidth.GetValue(0) == 0.5f && p12.fPos.x == 5 && p12.fHidden));
  // A curve record of version 19 keeps the profile defaults; one read with no positions grows.
  const std::string v19 = "0 false [ keys 1 0 1 .1 .5 0 -0.1 ] [ keys 1 0 1 .1 .5 0 1.1 ]";
  QK_MemStream c19;
  c19.OpenForReading(v19.data(), static_cast<int32_t>(v19.size()));
  c19.fVersion = 19;
  K_Curve curve19;
  REQUIRE(curve19.ReadLegacy(c19, 0));
  CHECK((curve19.fProfileCurveID == -1 && curve19.fProfileRepeat == 16));
  CHECK(curve19.fStartPercent.GetValue(0) == Approx(-0.1f));
  K_Point late(0);
  curve19.AddPoint(&late, 0, 0);
  curve19.AddPoint(&late, 1, 0);
  CHECK(curve19.CountPoints() == 2);

  // What is written for an older version reads back at that version, through files as well.
  for (const int32_t version : {12, 19, 20, 46, 47, 53, 54}) {
    INFO("version " << version);
    const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/records.txt";
    {
      QK_FileStream file;
      REQUIRE(file.Open(path.c_str(), "w") == 0);
      file.fVersion = version;
      p->WriteLegacy(file);
      f.curve->WriteLegacy(file);
    }
    QK_FileStream file;
    REQUIRE(file.Open(path.c_str(), "rb") == 0);
    file.fVersion = version;
    K_Point rp(0);
    K_Curve rc;
    REQUIRE(rp.ReadLegacy(file, 0));
    if (version < 20) {
      // The profile line and the percentages are written at every version, while readers of
      // versions before 20 do not expect them.
      std::ifstream written(path);
      const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
      CHECK(text.find("3 false") != std::string::npos);
      CHECK(text.find("-1 -1 16") != std::string::npos);
      CHECK(text.find("-0.1") != std::string::npos);
      continue;
    }
    REQUIRE(rc.ReadLegacy(file, 0));
    CHECK((rp.fPos.x == 1 && rp.fPos.y == 2 && rp.fCurvePositions == std::vector<int32_t>{1}));
    CHECK(rp.fColored == (version >= 47));
    CHECK((rc.CountPoints() == 3 && rc.PointIndexAt(2) == 2 && !rc.IsSegmentOn(0)));
    CHECK(rc.GetWeight(1, 0, true) == (version >= 54 ? 1.5f : 1.0f));
  }

  // A "curves" element without both members is left out.
  KivoDocReader r(SourceRootSet(), nullptr);
  const char* json = R"({"curves":[{"curve":1},{"curve":3,"curve_points":2}]})";
  REQUIRE(r.Parse(json, std::strlen(json), nullptr));
  K_Point links(0);
  links.ReadJSON(r, 0);
  CHECK((links.fCurveIDs == std::vector<int32_t>{3} && links.fCurvePositions == std::vector<int32_t>{2}));
}

TEST_CASE("damaged counts in point and curve records fail or shrink without filling memory", "[model][mesh]") {
  const auto memory = [](const std::string& text, int32_t version) {
    auto s = std::make_unique<QK_MemStream>();
    s->OpenForReading(text.data(), static_cast<int32_t>(text.size()));
    s->fVersion = version;
    return s;
  };
  // Counts far beyond what follows fail at the first missing record.
  const std::string point = "[ keys 1 0 1 .1 .5 1 0 0 0 0 1 2 ] [ keys 1 0 1 .1 .5 1 0 0 0 0 1 ] -2 false false "
                            "2000000000 0 0";
  auto ps = memory(point, 46);
  K_Point p(0);
  CHECK_FALSE(p.ReadLegacy(*ps, 0));
  CHECK(std::string(ps->fErrorText.Buffer()).rfind("Read error at line", 0) == 0);
  CHECK(p.CountCurves() == 1);

  const std::string curve = "1500000000 false \"\" -1 16 0 true [ keys 1 0 1 .1 .5 1 0 0 0 0 0.3 ]";
  auto cs = memory(curve, 53);
  K_Curve c;
  CHECK_FALSE(c.ReadLegacy(*cs, 0));
  CHECK(c.CountPoints() == 1);

  // An index that would leave the int32 range with the offset names nothing.
  const std::string far = "[ keys 1 0 1 .1 .5 1 0 0 0 0 1 2 ] [ keys 1 0 1 .1 .5 1 0 0 0 0 1 ] -2 false false "
                          "1 2147483647 0\n";
  auto fs = memory(far, 46);
  K_Point q(0);
  REQUIRE(q.ReadLegacy(*fs, 5));
  CHECK(q.fCurveIDs == std::vector<int32_t>{-1});

  // A JSON curve whose count runs far past its "points" keeps the positions that are there; a
  // count a little past them keeps its positions, and those without an element name no point.
  const auto readCurve = [](const char* json, K_Curve& c) {
    KivoDocReader r(SourceRootSet(), nullptr);
    REQUIRE(r.Parse(json, std::strlen(json), nullptr));
    c.ReadJSON(r, 1);
  };
  K_Curve jc;
  readCurve(R"({"num_points":1000000000,"points":[{"point":4}]})", jc);
  CHECK(jc.CountPoints() == 1);
  CHECK(jc.PointIndexAt(0) == 5);
  K_Curve c3;
  readCurve(R"({"num_points":3,"points":[{"point":4}]})", c3);
  CHECK(c3.CountPoints() == 3);
  CHECK((c3.PointIndexAt(0) == 5 && c3.PointIndexAt(1) == -1 && c3.PointIndexAt(2) == -1));
  CHECK(c3.GetWeight(2, 0, true) == 1.0f);
}

TEST_CASE("profile curves of the curve's own mesh", "[model][mesh]") {
  CurveFixture f({{0, 0}, {1, 0}, {2, 1}});
  for (bool closed : {false, true}) {
    auto c = std::make_unique<K_Curve>();
    c->fClosed = closed;
    f.mesh.AppendCurve(std::move(c));
  }
  K_Curve* open = f.mesh.Curve(1);
  K_Curve* closed = f.mesh.Curve(2);
  // A profile in the curve's own mesh asks nothing of the document: any document will do.
  int stand_in = 0;
  KivoDoc* doc = reinterpret_cast<KivoDoc*>(&stand_in);

  f.curve->SetProfileCurve(nullptr, open);
  CHECK(f.curve->fProfileCurveID == 1);
  CHECK(f.curve->ProfileCurve(nullptr) == nullptr);  // no document, no profile
  CHECK(f.curve->ProfileCurve(doc) == open);
  f.curve->SetProfileCurve(nullptr, closed);
  CHECK(f.curve->fProfileCurveID == 2);
  CHECK(f.curve->ProfileCurve(doc) == nullptr);  // only open curves serve
  K_Curve stray;
  f.curve->SetProfileCurve(nullptr, &stray);
  CHECK(f.curve->fProfileCurveID == -1);
  CHECK(f.curve->ProfileCurve(doc) == nullptr);

  // Stored and read back, the profile is found again from its index in the mesh.
  f.curve->SetProfileCurve(nullptr, open);
  f.curve->fProfileRepeat = 5;
  f.curve->fStartPercent.SetValue(0, 0.25f);
  for (const int32_t version : {37, 46, 54}) {
    QK_MemStream out;
    REQUIRE(out.OpenForWriting(0) == 0);
    out.fVersion = version;
    f.curve->WriteLegacy(out);
    const std::string block(out.Data(), out.Length());
    QK_MemStream in;
    in.OpenForReading(block.data(), static_cast<int32_t>(block.size()));
    in.fVersion = version;
    K_Curve* back = f.mesh.Curve(f.mesh.AppendCurve(std::make_unique<K_Curve>()));
    REQUIRE(back->ReadLegacy(in, 0));
    INFO("version " << version);
    CHECK((back->fProfileCurveID == 1 && back->fProfileRepeat == 5));
    CHECK(back->fStartPercent.GetValue(0) == 0.25f);
    CHECK(back->ProfileCurve(doc) == open);
  }
  KivoDocWriter w;
  f.curve->WriteJSON(w);
  KivoDocReader r;
  REQUIRE(r.ParseMemoryStream(w, nullptr));
  K_Curve* json = f.mesh.Curve(f.mesh.AppendCurve(std::make_unique<K_Curve>()));
  json->ReadJSON(r, 0);
  CHECK(json->ProfileCurve(doc) == open);
  // A profile named by a layer is not one of this mesh.
  json->fProfileLayerUUID.Set("layer-uuid");
  CHECK(json->ProfileCurve(doc) == nullptr);
}
