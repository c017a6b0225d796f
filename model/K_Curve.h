#pragma once
// K_Curve - an ordered list of mesh points, open or closed, drawn as a chain of cubic Bezier
// segments. Per position it stores the point's index in the mesh, whether the segment after it
// is drawn, and five animated numbers: curvature, and the length factor (weight) and angle
// offset of the incoming and outgoing handle. Control points are computed on demand under the
// owning mesh's curve rules. Lengths and locations along the curve are cached per segment.

#include "model/AnimVal.h"

#include "foundation/QK_Color.h"
#include "foundation/QK_Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class K_Mesh;
class K_Point;
class KivoDoc;
class KivoLayer;
class QK_ArcLengthTable;

// The control handles before and after one curve point.
struct HandlePair {
  QK_Vector2 before{0, 0};
  QK_Vector2 after{0, 0};
};

class K_Curve {
 public:
  K_Curve();
  // Copies positions and channels; caches, profile pointers and the owning mesh start empty.
  K_Curve(const K_Curve& other);
  K_Curve& operator=(const K_Curve&) = delete;
  ~K_Curve();

  // Adds n spare slots, each with fresh channels.
  void Reserve(int32_t n);

  // ---- structure ---------------------------------------------------------------------------
  int32_t CountPoints() const { return fCount; }
  int32_t CountSegments() const { return fClosed ? fCount : std::max(fCount - 1, 0); }
  // Position i wraps (negative from the end, modulo the count); null without points.
  K_Point* Point(int32_t i) const;
  // The first position of the point, or -1.
  int32_t PointID(const K_Point* point) const;
  int32_t PointIndexAt(int32_t position) const { return fSlots[position].pointID; }
  // Renames the point at a position (0 .. count - 1); the point links are the caller's.
  void SetPointIndexAt(int32_t position, int32_t id) { fSlots[position].pointID = id; }
  bool IsPointOnSegment(int32_t pointIndex, int32_t segment) const;
  bool IsSegmentSelected(int32_t segment) const;
  bool IsSegmentMarked(int32_t segment) const;
  bool IsSelected() const;
  bool IsPartiallySelected() const;
  void SelectCurvePoints();
  bool IsSegmentOn(int32_t segment) const;
  void SetSegmentOn(int32_t segment, bool on = false);
  void SetCurFrame(int32_t frame);

  // ---- curvature, weights, offsets ---------------------------------------------------------
  // Position wraps as in Point.
  AnimVal* Curvature(int32_t i) const;
  float GetCurvature(int32_t i, int32_t frame) const;
  void SetCurvature(int32_t i, float value, int32_t frame);
  float GetWeight(int32_t i, int32_t frame, bool inSide = false) const;
  void SetWeight(int32_t i, float value, int32_t frame, bool inSide = false);
  float GetOffset(int32_t i, int32_t frame, bool inSide = false) const;
  void SetOffset(int32_t i, float value, int32_t frame, bool inSide = false);
  AnimVal* Weight(int32_t i, bool inSide) const;
  AnimVal* Offset(int32_t i, bool inSide) const;

  // ---- control points and handles ----------------------------------------------------------
  void ComputeControlPoints(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2,
                            QK_Vector2& p3, bool exact, bool withHandles) const;
  void ComputeControlPointsAtFrame(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2,
                                   QK_Vector2& p3, int32_t frame, bool exact) const;
  void GetControlPoints(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2,
                        QK_Vector2& p3, bool exact = false) const;
  QK_Vector2 GetControlHandle(int32_t i, bool inSide) const;
  void SetControlHandle(int32_t i, const QK_Vector2& target, int32_t frame, bool inSide,
                        bool matchOpposite = false);
  void ResetControlHandles(int32_t i, int32_t frame);
  void CorrectControlHandleAngles(int32_t i, int32_t frame, bool allKeys = false);
  bool AreHandlesSharp(int32_t i) const;
  void AimControlHandleAtNeighbor(int32_t i, int32_t frame, bool inSide);

  // ---- editing and records -----------------------------------------------------------------
  void AddPoint(K_Point* point, int32_t position, int32_t frame);
  // Turns the entries so that position first comes first (with their flags and channels); the
  // point links are the caller's.
  void RotateStart(int32_t first);
  void DeletePoint(int32_t position);
  // pointOffset is added to every point id read.
  bool ReadLegacy(QK_IoStream& stream, int32_t pointOffset);
  void WriteLegacy(QK_IoStream& stream);
  bool ReadJSON(KivoDocReader& reader, int32_t pointOffset);
  void WriteJSON(KivoDocWriter& writer);

  // ---- simplification (K_Curve_simplify.cpp) -----------------------------------------------
  // Marks (fPrevSelected) the points between first and last that the Ramer-Douglas-Peucker rule
  // drops at this tolerance, but no point with sharp handles. A negative first or last means
  // the whole curve, whose marks are cleared first.
  void MarkRemovablePoints(float tolerance, int32_t first, int32_t last);
  // Fits cubic pieces through the points (Schneider's method): fills one pair per position and
  // marks the points the pieces make unnecessary. pairs holds CountPoints() entries.
  void FitHandles(float tolerance, HandlePair* pairs);

  // ---- profile -----------------------------------------------------------------------------
  // Records the curve whose shape the stroke takes. Without a layer the curve is one of this
  // curve's own mesh, stored as its index there (-1 when it is not in the mesh). A layer is
  // recorded as given; neither pointer is owned.
  void SetProfileCurve(KivoLayer* layer, K_Curve* curve);
  // The recorded profile curve, found again from the stored index when needed; null without a
  // document, without a profile, when the curve is gone or closed (only open curves serve). The
  // document is only handed on: a profile in this curve's own mesh asks nothing of it.
  K_Curve* ProfileCurve(KivoDoc* document);
  KivoLayer* ProfileLayer() const { return fProfileLayer; }

  // ---- geometry ----------------------------------------------------------------------------
  // Length of segment s (cached with its arc-length table); 0 and a console line out of range.
  float SegmentLength(int32_t s);
  float CurveLength();
  QK_Vector2 GetPercentLocation(float fraction, bool exact = false);
  QK_Vector2 GetPercentTangent(float fraction, bool exact = false);
  // The fractions of the curve length where segment s starts and ends; returns the start.
  float GetSegmentRange(int32_t s, float* start, float* end);
  QK_Vector2 PointOnSegment(int32_t s, float t, bool exact = false) const;
  QK_Vector2 ClosestPointOnSegment(int32_t s, const QK_Vector2& pos, bool exact = false,
                                   bool fine = false) const;
  void SegmentWidths(int32_t s, float* start, float* end, float scale) const;
  void ColorNearSegment(QK_Vector2* foot, int32_t s, const QK_Vector2& pos, rgb_color* color,
                        float* strength, const rgb_color& defaultColor) const;

  bool fClosed = false;
  AnimVal fStartPercent;
  AnimVal fEndPercent;
  int32_t fProfileRepeat = 16;
  K_Curve* fResolvedProfile = nullptr;  // not owned
  K_Mesh* fMesh = nullptr;              // not owned; set by the mesh
  float fLength = -1.0f;
  int32_t fProfileLayerID = -1;
  int32_t fProfileCurveID = -1;
  QK_String fProfileLayerUUID;
  KivoLayer* fProfileLayer = nullptr;  // not owned; not stored
  K_Curve* fProfileCurve = nullptr;    // not owned; not stored

 private:
  struct Slot {
    int32_t pointID = -1;
    bool segmentOn = true;
    float segmentLength = 0.0f;
    std::unique_ptr<AnimVal> curvature, weightIn, weightOut, offsetIn, offsetOut;
    std::unique_ptr<QK_ArcLengthTable> arcTable;
    Slot();
    Slot(Slot&&) noexcept;
    Slot& operator=(Slot&&) noexcept;
    ~Slot();
    void Fresh();
    void ClearAndSwap(Slot& other);
  };
  QK_Vector2 P(int32_t i) const;
  QK_Vector2 AnimP(int32_t i, int32_t frame, bool current) const;
  // Replaces the storage by 2 * n fresh slots (the readers' start).
  void ResetStorage(int32_t n);
  void Rules(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2, QK_Vector2& p3, bool exact,
             bool withHandles, bool atFrame, int32_t frame) const;
  void Report(const char* method) const;

  int32_t fCount = 0;
  std::vector<Slot> fSlots;
};
