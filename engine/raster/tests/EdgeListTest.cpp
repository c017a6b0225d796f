// The edge list: faces shared by edges, compaction, and the edge drawer through a small 3D
// context (orthographic projection, a flat scanner and a line scanner over one target).
#include "engine/raster/2d/CPB_LineScanner.h"
#include "engine/raster/scan/CPB_EdgeList.h"
#include "engine/raster/scan/CPB_Scanner.h"

#include "RasterFixture.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <vector>

namespace {

// The five operations of the 3D context as the edge drawer uses them, over a 32-bit target.
class TestContext : public IPB_Context3d {
 public:
  Target target{32, 32, 32};
  std::vector<int32_t> depths = std::vector<int32_t>(32 * 32, INT32_MIN);
  std::vector<float> vertices;
  CPB_Scanner flat;
  CPB_LineScanner lines;
  float nearDepth = 1.0f;

  TestContext() {
    flat.SetBitmap(&target.buffer);
    flat.SetClip(nullptr);
    flat.depthBuffer = depths.data();
    flat.SelectSpanRoutine();
    lines.target = &target.buffer;
    lines.clipRight = lines.clipBottom = 32;
    lines.depthBuffer = depths.data();
    lines.antialias = 0;
  }
  float NearDepth() override { return nearDepth; }
  float* Project(const float* p, float ox, float oy, float* out) override {
    out[0] = p[0] + ox;
    out[1] = p[1] + oy;
    out[2] = p[2] == 0.0f ? 0.0f : 1.0f / p[2];
    return out;
  }
  int32_t TargetDepth() override { return 32; }
  const float* TransformedVertices() override { return vertices.data(); }
  int32_t TransformedVertexCount() override { return static_cast<int32_t>(vertices.size() / 3); }
  const uint32_t* IntensityRamp32(int32_t) override { return nullptr; }
  const uint16_t* IntensityRamp16(int32_t) override { return nullptr; }
  CPB_Scanner* FlatScanner() override { return &flat; }
  CPB_LineScanner* LineScanner() override { return &lines; }

  int32_t Drawn() const {
    int32_t n = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x)
        n += target.At32(x, y) != 0;
    return n;
  }
};

}  // namespace

TEST_CASE("Edges are shared by at most two faces", "[raster][edges]") {
  CPB_EdgeList list;
  REQUIRE(list.Init(4));
  const int32_t triangles[3][3] = {{0, 1, 2}, {2, 1, 3}, {1, 2, 0}};
  for (int32_t f = 0; f < 2; ++f)
    for (int32_t k = 0; k < 3; ++k)
      REQUIRE(list.AddEdge(triangles[f][k], triangles[f][(k + 1) % 3], f, 10 * f + k));
  REQUIRE(list.EdgeCount() == 5);
  int32_t shared = 0;
  for (int32_t e = 0; e < 5; ++e) {
    const CPB_Edge& edge = list.Edge(e);
    const bool oneTwo = (edge.vertexA == 1 && edge.vertexB == 2) || (edge.vertexA == 2 && edge.vertexB == 1);
    if (oneTwo) {
      ++shared;
      CHECK((edge.face0 == 0 && edge.face1 == 1));
      CHECK((list.Pair(e).value0 == 1 && list.Pair(e).value1 == 10));
    } else {
      CHECK(edge.face1 == -1);
    }
  }
  CHECK(shared == 1);
  REQUIRE(list.AddEdge(1, 2, 5, 50));  // a third face starts a new edge
  CHECK(list.EdgeCount() == 6);
  REQUIRE(list.AddEdge(0, 3, 2, 0));
  CHECK(list.FaceCount() == 6);
  CHECK_FALSE(list.AddEdge(0, 9, 0, 0));  // no such vertex
  REQUIRE(list.Compact());
  CHECK((list.edgeValues.Count() == 0 && list.edgeValues.Capacity() == 0));
  CHECK(list.faceData.Count() == 6);
  CHECK(list.edges.Capacity() == list.edges.Count());
}

TEST_CASE("The edge drawer clips at the near plane and draws markers", "[raster][edges]") {
  SECTION("lines") {
    TestContext context;
    CPB_EdgeList list;
    list.context = &context;
    list.style = 0;
    list.colour[0] = list.colour[1] = list.colour[2] = 1.0f;
    context.vertices = {4, 10, 2, 28, 10, 2, 4, 20, 0.5f, 28, 20, 2, 4, 26, 0.5f, 28, 26, 0.5f};
    list.DrawEdge(0, 1);  // in front: the whole line
    CHECK(context.target.At32(5, 10) != 0u);
    CHECK(context.target.At32(27, 10) != 0u);
    list.DrawEdge(2, 3);  // from x = 4 (depth 0.5, behind) to 28: cut at depth 1 → x = 12
    CHECK(context.target.At32(8, 20) == 0u);
    CHECK(context.target.At32(14, 20) != 0u);
    CHECK(context.target.At32(27, 20) != 0u);
    list.DrawEdge(4, 5);  // wholly behind
    for (int32_t x = 0; x < 32; ++x)
      CHECK(context.target.At32(x, 26) == 0u);
    list.DrawEdge(0, 99);  // no such vertex
  }
  SECTION("marker shapes") {
    TestContext context;
    CPB_EdgeList list;
    list.context = &context;
    list.colour[0] = 1.0f;
    const float p[3] = {10, 20, 0.5f}, q[3] = {10, 10, 0.5f};
    list.DrawMarker(p, q, list.colour, 4);
    const float hexagon[6][2] = {{10.45f, 20}, {10, 20.45f}, {9.55f, 20},
                                 {9.55f, 10},  {10, 9.55f},  {10.45f, 10}};
    for (int32_t i = 0; i < 6; ++i) {
      CHECK(list.shape[i][0] == Approx(hexagon[i][0]));
      CHECK(list.shape[i][1] == Approx(hexagon[i][1]));
      CHECK(list.shape[i][2] == 0.5f);
    }
    CHECK(context.Drawn() == 0);  // 0.9 pixel wide: no pixel centre inside
    for (const int32_t style : {1, 2, 3, 4}) {
      TestContext other;
      list.context = &other;
      list.scale[0] = list.scale[1] = 3.0f;
      list.DrawMarker(p, q, list.colour, style);
      INFO("style " << style);
      CHECK(other.Drawn() > 10);
      if (style == 4)
        CHECK(other.target.At32(9, 15) == 0x00FF0000u);
    }
    // Coinciding ends: no marker and no non-finite shape.
    TestContext same;
    list.context = &same;
    list.shape[0][0] = 7.0f;
    list.DrawMarker(p, p, list.colour, 4);
    CHECK(same.Drawn() == 0);
    CHECK(list.shape[0][0] == 7.0f);
  }
}
