#pragma once
// K_Mesh - the drawing of a vector layer: its points, the curves through them, the shapes that
// fill and stroke regions bounded by curve segments, and the animated stacking order of the
// shapes. Every part refers to the others by index and the mesh keeps those references
// consistent through every edit. Selection and the two-phase point moves (remember the start,
// then transform from it) live in K_Mesh_select.cpp.

#include "model/AnimString.h"
#include "model/ModelSettings.h"

#include "foundation/QK_Vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class K_Point;
class K_Curve;
class K_Shape;
class K_PointGroup;
class KivoDoc;
class KivoDocReader;
class KivoDocWriter;
class QK_IoStream;

class K_Mesh {
 public:
  K_Mesh();
  ~K_Mesh();
  K_Mesh(const K_Mesh&) = delete;
  K_Mesh& operator=(const K_Mesh&) = delete;
  // Fills this freshly made mesh with copies of every part of other.
  void CopyFrom(const K_Mesh& other);
  // Destroys every point, curve and shape; flags and the shape-order channel stay.
  void Clear();

  // ---- access ------------------------------------------------------------------------------
  int32_t CountPoints() const { return static_cast<int32_t>(fPoints.size()); }
  int32_t CountCurves() const { return static_cast<int32_t>(fCurves.size()); }
  int32_t CountShapes() const { return static_cast<int32_t>(fShapes.size()); }
  int32_t CountVisiblePoints() const;
  // Null and a console line outside the range.
  K_Point* Point(int32_t i) const;
  K_Curve* Curve(int32_t i) const;
  K_Shape* Shape(int32_t i) const;
  // Null outside the range, silently (for callers that test an index first).
  K_Point* PointAt(int32_t i) const;
  K_Curve* CurveAt(int32_t i) const;
  // The n-th point that is not hidden, or null.
  K_Point* VisiblePoint(int32_t n) const;
  // The first shape from the bottom with exactly this name, or with this id; null when none.
  K_Shape* ShapeByName(const char* name) const;
  K_Shape* ShapeByID(int32_t id) const;
  // The index of the part, or -1.
  int32_t PointID(const K_Point* p) const;
  int32_t CurveID(const K_Curve* c) const;
  int32_t IsCurveValid(const K_Curve* c) const { return CurveID(c); }
  int32_t ShapeID(const K_Shape* s) const;
  int32_t CurveInterpretation() const { return fCurveInterpretation; }
  void SetCurveInterpretation(int32_t rules) { fCurveInterpretation = rules; }
  // The first curve and segment that join point ids a and b (a to b first, then b to a); -1 and
  // -1 when none does.
  void EdgeBetweenPoints(int32_t a, int32_t b, int32_t* curve, int32_t* segment) const;

  // ---- adoption ----------------------------------------------------------------------------
  // Each takes ownership, sets the owning mesh and returns the new index.
  int32_t AppendPoint(std::unique_ptr<K_Point> p);
  int32_t AppendCurve(std::unique_ptr<K_Curve> c);
  // Also orders the shape's edges and gives a shape without an id the next free one.
  int32_t AppendShape(std::unique_ptr<K_Shape> s);

  // ---- shape order (K_Mesh_order.cpp) -------------------------------------------------------
  // Bad indexes give a console line and change nothing.
  void DeleteShape(int32_t n);
  void LowerShape(int32_t n, bool toBottom);
  void RaiseShape(int32_t n, bool toTop);
  void PlaceShapeAbove(int32_t n, int32_t target);
  void PlaceShapeBehind(int32_t n, int32_t target);
  // Later shapes that repeat an earlier name get " 2", " 3"... (the readers call it).
  void MakeShapeNamesUnique();
  bool AnimatedShapeOrder() const { return fAnimatedShapeOrder; }
  void SetAnimatedShapeOrder(bool on);
  // Keys the present order at the order channel's frame (while the animated order is on).
  void StoreShapeOrder();
  // Reorders the shapes to the order channel's value (while the animated order is on).
  void ApplyShapeOrder();
  void InsertShapeInStoredOrders(int32_t n);
  // Makes every stored order complete and free of repeats.
  void NormalizeStoredShapeOrders();
  // The order string of the present shapes: their ids bottom to top joined by "|".
  QK_String ShapeOrderString() const;

  // ---- point groups (K_Mesh_order.cpp) ------------------------------------------------------
  int32_t CountGroups() const { return static_cast<int32_t>(fGroups.size()); }
  // Null and a console line outside the range.
  K_PointGroup* Group(int32_t n) const;
  int32_t GroupID(const K_PointGroup* g) const;
  // Makes (or replaces) the group of that name from the selected points; nothing without any.
  void AddGroup(const char* name);
  // Takes ownership and sets the owner; returns the new index.
  int32_t AppendGroup(std::unique_ptr<K_PointGroup> g);
  void SelectGroup(const char* name);
  void DeleteGroup(const char* name);
  void DeleteGroup(int32_t n);

  // ---- records (K_Mesh_records.cpp) ----------------------------------------------------------
  // Reading into a mesh that holds points merges: the incoming parts are appended and their ids
  // shifted. A failed read (false, with the stream's error text; or a JSON reader exception)
  // leaves the mesh as it was. A curve naming a point that is not there fails the read.
  [[nodiscard]] bool ReadLegacy(QK_IoStream& stream, const char* docPath = nullptr,
                                KivoDoc* doc = nullptr);
  // Writing repairs the mesh first; to a file it also deletes shapes with neither fill nor
  // outline.
  void WriteLegacy(QK_IoStream& stream, const char* docPath = nullptr, KivoDoc* doc = nullptr);
  [[nodiscard]] bool ReadJSON(KivoDocReader& reader, bool skipFixups = false,
                              const char* docPath = nullptr, KivoDoc* doc = nullptr);
  void WriteJSON(KivoDocWriter& writer, const char* docPath = nullptr);

  // ---- repair and curves (K_Mesh_repair.cpp) ------------------------------------------------
  // Merges points repeated on a curve, closes curves whose ends meet, and deletes lone points,
  // short curves, shapes without edges and groups with bad ids. Nothing while fAutoRepair is off.
  void Repair();
  // Every point's curve links, rebuilt from the curves.
  void RebuildPointCurveLinks();
  void ClearShapePointCaches();
  void RebuildAndRepair();
  // Deletes curve n with every edge and link on it (a console line for a bad index).
  void DeleteCurve(int32_t n);
  // A new empty curve at the end; owned by the mesh.
  K_Curve* AddCurve();
  // The first two-point curve joining a and b, or a new straight one; its index. The point
  // links are the caller's to rebuild.
  int32_t SegmentCurve(int32_t a, int32_t b);
  // Sets every curve's resolved profile curve for drawing (null without a document).
  void ResolveProfileCurves(KivoDoc* document);
  // Rebuilds the drawing as filled Delaunay triangles over the points (points at one position
  // count once), with the former outlines as one outline shape on top; false, with the mesh
  // unchanged, when no triangle comes out.
  bool Triangulate();

  // ---- connectivity (K_Mesh_connect.cpp) ----------------------------------------------------
  // Deletes segment s of curve c: opens, shortens or splits the curve and reduces or deletes
  // the shapes on it. A bad index is reported and changes nothing.
  void DeleteEdge(int32_t c, int32_t s, int32_t frame, bool keepHandles = true);
  // Marks the points of dangling strands (hanging from open ends, or from unselected points).
  void MarkConnectedFromEndpoints(bool seedUnselected);
  // Spreads the selection to every curve connected to a selected point.
  void SelectConnected();

  // ---- simplification (K_Mesh_simplify.cpp) -------------------------------------------------
  // Removes selected smooth points on stretches flatter than angle (radians) and tightens the
  // curvature of the longer segments left. A bad index is reported and changes nothing.
  void SimplifyCurve(int32_t curve, float angle);
  // Optionally subdivides long segments, removes points by the Ramer-Douglas-Peucker rule and
  // refits the handles; the tolerances and length are fractions of the curve's length. Only
  // selected points are removed or refitted.
  void AdvancedCurveSimplification(int32_t curve, int32_t frame, float removal = 0.01f,
                                   float fitting = 0.01f, float subdivision = 0.1f);

  // ---- point editing (K_Mesh_edit.cpp) -------------------------------------------------------
  // A new two-point curve at pos (connectTo -1 or a lone point), or a point joining a curve of
  // point connectTo. A connectTo naming no point is reported and changes nothing.
  void AddPoint(const QK_Vector2& pos, int32_t connectTo, int32_t frame);
  // Inserts a point into a segment, keeping the drawn shape when asked. A bad curve or segment
  // is reported and changes nothing.
  void AddPoint(const QK_Vector2& pos, int32_t curve, int32_t segment, int32_t frame,
                bool keepShape = true, bool matchSharpCorners = false);
  void AddLonePoint(const QK_Vector2& pos, int32_t frame);
  void AppendPoint(const QK_Vector2& pos, int32_t frame);
  void DeletePoint(int32_t id);
  void DeleteSelectedPoints();
  // Merges moveID into ontoID; false (and a console line for bad ids) when nothing was welded.
  bool WeldPoints(int32_t moveID, int32_t ontoID, int32_t frame);
  bool ArePointsAdjacent(int32_t id1, int32_t id2) const;
  void MakePointConsistentWithNeighbors(int32_t id, int32_t frame);

  // ---- queries and moves -------------------------------------------------------------------
  // The nearest point that is not hidden or ignoreID (among 0..maxID when maxID is in range;
  // endpoints only when asked) closer than 1000; ties go to the lowest index; -1 when none.
  int32_t ClosestPoint(const QK_Vector2& pos, int32_t ignoreID = -1, int32_t maxID = -1,
                       bool endpointsOnly = false) const;
  // The centre of the selected points' box; (0, 0) with none selected.
  QK_Vector2 SelectedCenter() const;
  // The selected points' box; (1e6, 1e6) and (-1e6, -1e6) with none selected.
  void SelectedBounds(QK_Vector2& min, QK_Vector2& max) const;
  void PrepMovePoints();
  void PrepFixedHandles();
  void PreserveHandlePositions();
  // Each sets the selected points' fPos from fTempPos (see PrepMovePoints); angles in radians.
  void TranslatePoints(const QK_Vector2& offset);
  void ScalePoints(float sx, float sy, const QK_Vector2& centre, bool flip = false);
  void RotatePoints(float angle, const QK_Vector2& centre);
  void TransformPoints(const QK_Vector2& offset, float sx, float sy, float angle,
                       const QK_Vector2& centre);

  // ---- selection (each clears the timeline's selection flag) ---------------------------------
  void SelectNone();
  void SelectAll();
  void SelectInverse();
  void DeselectPoints();

  AnimString fShapeOrder;
  // While false, the repair pass does nothing and shapes only mark their ordering pending.
  bool fAutoRepair = true;
  bool fPendingLonePoint = false;
  QK_Vector2 fLonePointPos{0, 0};
  // CURVE_INTERP_V7 or CURVE_INTERP_LEGACY; new meshes take the application's preference.
  int32_t fCurveInterpretation;
  bool fAnimatedShapeOrder = false;
  int32_t fNextShapeID = 0;

 private:
  // A new straight two-point curve from a to b; its index.
  int32_t NewSegmentCurve(int32_t a, int32_t b);
  // What puts the mesh back as it is now, after a read that fails.
  std::function<void()> Rollback();
  // Drops every part at or above the given counts (a failed read's parts).
  void Truncate(int32_t points, int32_t curves, int32_t shapes, int32_t groups);
  // The end of a read: the fixes (unless skipped), names, links and stored orders.
  void FinishRead(int32_t shapeBase, bool skipFixups);
  void DeleteUnpaintedShapes();
  // A new selected point at pos keyed at frame; its index.
  int32_t NewPoint(const QK_Vector2& pos, int32_t frame);
  // Hands every curve link of point from to point to (the curves name to instead).
  void HandLinksOver(int32_t from, int32_t to);
  // Moves the style of a shape about to go out of NewShapeProperties into the spare shape.
  static void ReleaseNewShapeProperties(const K_Shape* shape);
  // The frame of the first point's position channel (the move frame).
  int32_t MoveFrame() const;

  std::vector<std::unique_ptr<K_Point>> fPoints;
  std::vector<std::unique_ptr<K_Curve>> fCurves;
  std::vector<std::unique_ptr<K_Shape>> fShapes;
  std::vector<std::unique_ptr<K_PointGroup>> fGroups;
};
