#pragma once
// Small meshes for the tests: points at positions, curves through point ids, shapes on edges.

#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_Shape.h"

#include "foundation/QK_ConsoleError.h"

#include <initializer_list>
#include <string>
#include <memory>
#include <utility>
#include <vector>

struct CurveSpec {
  std::vector<int32_t> points;
  bool closed = false;
};

// Points at the positions, then the curves in order (each point linked at its positions).
inline void BuildMesh(K_Mesh& mesh, std::initializer_list<QK_Vector2> positions,
                      std::initializer_list<CurveSpec> curves) {
  for (const QK_Vector2& p : positions) {
    auto point = std::make_unique<K_Point>(0);
    point->SetPos(p, 0);
    mesh.AppendPoint(std::move(point));
  }
  for (const CurveSpec& spec : curves) {
    K_Curve* c = mesh.Curve(mesh.AppendCurve(std::make_unique<K_Curve>()));
    int32_t at = 0;
    for (int32_t id : spec.points) c->AddPoint(mesh.Point(id), at++, 0);
    c->fClosed = spec.closed;
  }
}

// A shape on the (curve, segment) edges, adopted by the mesh; returns it.
inline K_Shape* AddShape(K_Mesh& mesh, std::initializer_list<std::pair<int32_t, int32_t>> edges) {
  auto shape = std::make_unique<K_Shape>(0);
  for (const auto& e : edges) shape->AddEdge(e.first, e.second);
  K_Shape* raw = shape.get();
  mesh.AppendShape(std::move(shape));
  return raw;
}

// Collects the console lines written while it lives.
struct Console {
  std::vector<std::string> lines;
  QK_ConsoleSink old;
  Console() : old(QK_SetConsoleSink([this](const char* t) { lines.emplace_back(t); })) {}
  ~Console() { QK_SetConsoleSink(old); }
};
