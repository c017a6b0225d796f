#include "engine/raster/scan/CPB_EdgeList.h"

#include "engine/raster/2d/CPB_LineScanner.h"
#include "engine/raster/scan/CPB_Scanner.h"

#include "base/BVertexOps.h"

#include <cmath>

float* CPB_LerpPoint(const float* a, float* out, const float* c, float t) {
  for (int32_t i = 0; i < 3; ++i)
    out[i] = c[i] + (a[i] - c[i]) * t;
  return out;
}

// ============================================================================================
// CPB_EdgeList - building
// ============================================================================================

CPB_EdgeList::CPB_EdgeList() {
  faceData.SetZeroFill(true);
  edges.SetZeroFill(true);
  records.SetZeroFill(true);
  vertexHeads.SetZeroFill(true);
  nodes.SetZeroFill(true);
  edgeValues.SetZeroFill(true);
}

CPB_EdgeList::~CPB_EdgeList() {
  edgeValues.Free();
  nodes.Free();
  vertexHeads.Free();
  records.Free();
  edges.Free();
  faceData.Free();
}

bool CPB_EdgeList::Init(int32_t n) {
  if (n < 0 || !vertexHeads.SetCount(n) || !nodes.Reserve(n, false))
    return false;
  const uint32_t step = static_cast<uint32_t>(n);
  faceData.SetGrowStep(step);
  edges.SetGrowStep(step);
  vertexHeads.SetGrowStep(step);
  nodes.SetGrowStep(step);
  edgeValues.SetGrowStep(step);
  (void)edges.SetCount(0);
  (void)edgeValues.SetCount(0);
  (void)nodes.SetCount(0);
  if (!faceData.SetCount(n))
    return false;
  for (int32_t v = 0; v < n; ++v)
    vertexHeads[v] = -1;
  faceCount = 0;
  borderEdges = 0;
  vertexCount = n;
  return true;
}

bool CPB_EdgeList::PushNode(int32_t vertex, int32_t edge) {
  // Appended at the end of the vertex's list, so each list runs in the order edges arrived.
  if (!nodes.Append(CPB_EdgeNode{edge, -1}))
    return false;
  const int32_t node = nodes.Count() - 1;
  int32_t* head = vertexHeads.At(vertex);
  if (*head < 0) {
    *head = node;
    return true;
  }
  int32_t i = *head;
  while (nodes.At(i)->next >= 0)
    i = nodes.At(i)->next;
  nodes.At(i)->next = node;
  return true;
}

bool CPB_EdgeList::AddEdge(int32_t a, int32_t b, int32_t face, int32_t value, int32_t mark) {
  if (a < 0 || b < 0 || a >= vertexHeads.Count() || b >= vertexHeads.Count())
    return false;
  const uint32_t faces = static_cast<uint32_t>(face) + 1;
  faceCount = faces > faceCount ? faces : faceCount;
  for (int32_t n = Head(a); n >= 0; n = nodes.At(n)->next) {
    CPB_Edge* e = edges.At(nodes.At(n)->edge);
    if ((e->vertexA == b || e->vertexB == b) && e->face1 < 0) {
      e->face1 = face;
      e->mark |= mark;
      edgeValues.At(nodes.At(n)->edge)->value1 = value;
      return true;
    }
  }
  if (!edges.Append(CPB_Edge{face, -1, a, b, mark}) ||
      !edgeValues.Append(CPB_EdgeValues{value, -1}))
    return false;
  const int32_t edge = edges.Count() - 1;
  return PushNode(a, edge) && (b == a || PushNode(b, edge));
}

bool CPB_EdgeList::Finish() {
  borderEdges = 0;
  for (int32_t i = 0; i < edges.Count(); ++i)
    borderEdges += edges.At(i)->face1 < 0;
  return true;
}

bool CPB_EdgeList::Compact() {
  if (!faceData.SetCount(static_cast<int32_t>(faceCount)) || !nodes.Compact() ||
      !edges.Compact() || !vertexHeads.Compact() || !faceData.Compact())
    return false;
  if (!edgeValues.IsExternal())
    edgeValues.Free();
  return true;
}

// ============================================================================================
// Drawing
// ============================================================================================

void CPB_EdgeList::DrawEdge(int32_t a, int32_t b) {
  if (context == nullptr)
    return;
  const int32_t count = context->TransformedVertexCount();
  const float* vertices = context->TransformedVertices();
  if (vertices == nullptr || a < 0 || b < 0 || a >= count || b >= count)
    return;
  DrawSegment(vertices + static_cast<size_t>(a) * 3, vertices + static_cast<size_t>(b) * 3,
              true);
}

void CPB_EdgeList::DrawSegment(const float* p, const float* q, bool clip) {
  if (context == nullptr)
    return;
  CPB_LineScanner* lines = context->LineScanner();
  if (style == 0 && lines != nullptr)
    lines->SetColor(colour[0], colour[1], colour[2]);
  float a[3] = {p[0], p[1], p[2]}, b[3] = {q[0], q[1], q[2]};
  if (clip) {
    const float nearDepth = context->NearDepth();
    if (!(p[2] >= nearDepth && q[2] >= nearDepth)) {
      if (a[2] <= nearDepth && b[2] <= nearDepth)
        return;
      const float t = b[2] == a[2] ? 0.0f : (nearDepth - a[2]) / (b[2] - a[2]);
      float x[3];
      CPB_LerpPoint(b, x, a, t);
      float* replaced = a[2] > nearDepth ? b : a;
      for (int32_t i = 0; i < 3; ++i)
        replaced[i] = x[i];
    }
    float pa[3], pb[3];
    context->Project(a, projectA, projectB, pa);
    context->Project(b, projectA, projectB, pb);
    for (int32_t i = 0; i < 3; ++i) {
      a[i] = pa[i];
      b[i] = pb[i];
    }
  }
  if (style == 0) {
    if (lines != nullptr)
      lines->DrawLine3d(a, b);
    return;
  }
  DrawMarker(a, b, colour, style);
}

void CPB_EdgeList::DrawMarker(const float* p, const float* q, const float* rgb,
                              int32_t markerStyle) {
  if (context == nullptr)
    return;
  float d[3];
  BVertexSub(d, p, q);
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // Coinciding ends give no direction: no marker rather than non-finite vertices.
  if (!(len > 0.0f) || !std::isfinite(len))
    return;
  const float n[3] = {d[0] / len, d[1] / len, 0.0f};
  const float k = markerStyle == 1 || markerStyle == 3 ? 0.85f : markerStyle == 2 ? 1.0f : 0.45f;
  float s[3];
  VertexScaleBy(s, &k, scale);
  const float along[3] = {n[0] * s[0], n[1] * s[1], 0.0f};
  const float perp[3] = {-n[1] * s[1], n[0] * s[0], 0.0f};
  const float half[3] = {0.5f * d[0], 0.5f * d[1], 0.0f};
  auto put = [this](int32_t i, const float* base, float sign1, const float* v1, float sign2,
                    const float* v2) {
    for (int32_t c = 0; c < 3; ++c)
      shape[i][c] = base[c] + sign1 * v1[c] + sign2 * v2[c];
  };
  const float zero[3] = {0, 0, 0};
  int32_t corners = 4;
  if (markerStyle == 1 || markerStyle == 3) {
    put(0, p, -1, perp, -1, half);
    put(1, q, 1, perp, -1, half);
    put(2, q, 1, perp, 1, half);
    put(3, p, -1, perp, 1, half);
  } else if (markerStyle == 2) {
    const float two[3] = {2.0f, 2.0f, 0.0f};
    float along2[3];
    VertexMultiply(along2, along, two);
    VertexMultiply(along2, along2, scale);
    put(0, p, 1, perp, 0, zero);
    put(1, q, 1, perp, 1, along2);
    put(2, q, -1, perp, 0, zero);
    put(3, p, -1, perp, 1, along2);
  } else {
    put(0, p, -1, perp, 0, zero);
    put(1, p, 1, along, 0, zero);
    put(2, p, 1, perp, 0, zero);
    put(3, q, 1, perp, 0, zero);
    put(4, q, -1, along, 0, zero);
    put(5, q, -1, perp, 0, zero);
    corners = 6;
  }
  if (markerStyle == 3) {
    CPB_LineScanner* lines = context->LineScanner();
    if (lines == nullptr)
      return;
    lines->SetColorRGB(static_cast<uint32_t>(CPB_PackPixel(32, rgb)));
    lines->DrawLine3d(shape[0], shape[2]);
    lines->DrawLine3d(shape[1], shape[3]);
    return;
  }
  CPB_Scanner* flat = context->FlatScanner();
  if (flat != nullptr)
    flat->FillPolygon(&shape[0][0], shapeIndices, static_cast<uint32_t>(corners),
                      CPB_PackPixel(context->TargetDepth(), rgb));
}
