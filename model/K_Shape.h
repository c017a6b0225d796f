#pragma once
// K_Shape - one filled and/or stroked region of a mesh. Its outline is a list of edges, each a
// curve of the mesh by index and one segment of it, kept in drawing order; on top of them the
// shape holds its name and id, flags, four animated effect channels, its own style and the names
// of up to two inherited styles that the document resolves.

#include "model/AnimVal.h"
#include "model/AnimVec2.h"
#include "model/K_Style.h"

#include "foundation/QK_Color.h"
#include "foundation/QK_String.h"
#include "foundation/QK_Vector.h"

#include <cstdint>
#include <vector>

class K_Mesh;
class K_Shape;
class KivoDoc;
class KivoDocReader;
class KivoDocWriter;
class QK_IoStream;

// The shape whose style new shapes copy (not owned; null at start). A mesh deleting that very
// shape moves its style into a spare shape kept for the purpose and points the setting there.
K_Shape* NewShapeProperties();
void SetNewShapeProperties(K_Shape* shape);

class K_Shape {
 public:
  // Every channel holds a single key at frame; the own style defines nothing.
  explicit K_Shape(int32_t frame = 0);
  // Copies everything but the mesh, the resolved inherited styles and the caches.
  K_Shape(const K_Shape& other);
  K_Shape& operator=(const K_Shape&) = delete;
  ~K_Shape();

  // ---- edges -------------------------------------------------------------------------------
  int32_t CountEdges() const { return static_cast<int32_t>(fEdges.size()); }
  int32_t EdgeCapacity() const { return fEdgeCapacity; }
  // Edge n's curve and segment; out of range: a console line and the outputs unchanged.
  void GetEdge(int32_t n, int32_t* curve, int32_t* segment) const;
  int8_t EdgeFlags(int32_t n) const;
  void SetEdgeFlags(int32_t n, int8_t flags);
  // Full arrays double (an empty capacity grows to 8).
  void AddEdge(int32_t curve, int32_t segment, int8_t flags = 0);
  bool ContainsEdge(int32_t curve, int32_t segment) const;
  void DeleteEdge(int32_t n);
  void ReplaceEdge(int32_t curve, int32_t segment, int32_t newCurve, int32_t newSegment);
  void DeleteEdgesOfCurve(int32_t curve);
  // Called by the mesh before it inserts or deletes a point of a curve.
  void PointInserted(int32_t curve, int32_t position);
  void PointDeleted(int32_t curve, int32_t position);
  // Drops edges whose curve or segment the mesh does not hold.
  void DropInvalidEdges();
  // Record each edge's end points, and rebuild the edges from them after curves were renumbered
  // (each rebuilt edge keeps its own flags; pairs that no longer meet a curve are dropped).
  void SaveEdgePoints();
  void RestoreEdgesFromPoints();
  void GrowEdges(int32_t n);
  // A curve below was deleted: every edge on a curve above n moves down one index.
  void CurveDeleted(int32_t n);
  // True when an edge on curve ends at its position p (segment p, or the one before it).
  bool HasEdgeEndingAt(int32_t curve, int32_t p) const;
  void ClearPointCache();
  // Chains the edges where their ends meet; deferred while the mesh's automatic repair is off.
  void OrderEdges();
  bool IsSingleRun() const { return fSingleRun; }
  bool IsOrderPending() const { return fOrderPending; }

  // ---- points ------------------------------------------------------------------------------
  // The distinct mesh points at the ends of the edges (cached); 0 without a mesh.
  int32_t CountPoints();
  // Entry n of the point list (valid after CountPoints), or -1 and a console line.
  int32_t GetPoint(int32_t n) const;
  bool ContainsPoint(int32_t pointIndex) const;
  bool HasPointColors();
  // The fill (or, without fill, line) colour blended towards the coloured points near position.
  rgb_color ColorAtPoint(const QK_Vector2& position);
  bool AllPointsSelected() const;
  bool HasVaryingWidth();
  float AverageWidth();
  bool TurnsBothWays() const;

  // ---- geometry ----------------------------------------------------------------------------
  // The box of the outline's curve samples; (1e6, -1e6) without a mesh or valid edges.
  void ShapeBounds(QK_Vector2* min, QK_Vector2* max) const;
  void ShapeBounds(QK_Vector2* min, QK_Vector2* max, int32_t frame) const;
  QK_Vector2 ShapeCenter() const;
  QK_Vector2 EffectHandle1() const;
  QK_Vector2 EffectHandle2() const;

  // ---- styles ------------------------------------------------------------------------------
  void CopyStyleProperties(const K_Shape* source, bool skipFill, bool skipLine);
  bool ArePropertiesEqual(const K_Shape& other) const;
  void RemoveStyles();
  void MakePlain();
  bool HasPositionDependentStyles() const;

  // ---- records -----------------------------------------------------------------------------
  // curveOffset is added to every curve index read.
  bool ReadLegacy(QK_IoStream& stream, int32_t curveOffset, const char* docFolder = nullptr,
                  KivoDoc* doc = nullptr);
  void WriteLegacy(QK_IoStream& stream, const char* docFolder = nullptr, KivoDoc* doc = nullptr);
  bool ReadJSON(KivoDocReader& reader, int32_t curveOffset, const char* docFolder = nullptr,
                KivoDoc* doc = nullptr);
  void WriteJSON(KivoDocWriter& writer, const char* docFolder = nullptr);

  bool fSelected = false;
  bool fHidden = false;
  QK_String fName;
  bool fHasFill = true;
  bool fHasOutline = false;
  bool fFillAllowed = true;
  AnimVal fEffectScale;
  AnimVal fEffectRotation;
  AnimVec2 fEffectOffset;
  AnimVal f3DThickness;
  K_Style fMyStyle;
  QK_String fInheritedStyleName;
  K_Style* fInheritedStyle = nullptr;  // not owned
  QK_String fInheritedStyleName2;
  K_Style* fInheritedStyle2 = nullptr;  // not owned
  K_Mesh* fMesh = nullptr;              // not owned; set by the mesh
  int32_t fShapeID = -1;

 private:
  struct Edge {
    int32_t curve;
    int32_t segment;
    int8_t flags;
  };
  // The edge list changed: drop the point cache and order the edges.
  void EdgesChanged();
  void ReplaceEdges(std::vector<Edge> edges);
  void MarkDanglingEdge(Edge& edge) const;
  // The control points of edge n; false when its curve or segment is not in the mesh.
  bool EdgeControls(const Edge& e, QK_Vector2* p, bool atFrame, int32_t frame) const;
  const char* InheritedReference(const K_Style* style, const QK_String& name, int32_t version) const;

  std::vector<Edge> fEdges;
  int32_t fEdgeCapacity = 8;
  bool fSingleRun = false;
  bool fOrderPending = false;
  bool fPointsCached = false;
  std::vector<int32_t> fCachedPointIDs;
  bool fHaveSaved = false;
  std::vector<int32_t> fSavedEdgePoints;
  std::vector<int8_t> fSavedEdgeFlags;
};
