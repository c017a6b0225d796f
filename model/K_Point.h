#pragma once
// K_Point - one vertex of a vector mesh: selection and visibility, current and animated
// position, line width, bone binding, an optional colour, and its links to the curves through
// it (curve index and the point's position on that curve). The mesh owns its points.

#include "model/AnimColor.h"
#include "model/AnimVal.h"
#include "model/AnimVec2.h"

#include <cstdint>
#include <vector>

class K_Curve;
class K_Mesh;

class K_Point {
 public:
  // Every channel holds a single key at the frame.
  explicit K_Point(int32_t frame = 0);
  // Copies everything but the tool state; the owning mesh is null until a mesh takes the copy.
  K_Point(const K_Point& other);
  K_Point& operator=(const K_Point&) = delete;
  ~K_Point();

  int32_t CountCurves() const { return static_cast<int32_t>(fCurveIDs.size()); }
  // Link n (wrapped into the link range): the curve, and the point's position on it. Null and a
  // console line without links.
  K_Curve* Curve(int32_t n, int32_t* position) const;
  bool IsPointOnCurve(int32_t curve, int32_t position = -1) const;
  void SetPos(const QK_Vector2& pos, int32_t frame);
  void SetCurvature(float curvature, int32_t frame);
  void ResetControlHandles(int32_t frame);
  void FlipControlHandles(int32_t frame);
  // Negates the current handle offsets on every curve without touching keys (mirroring bones).
  void NegateOffsets();
  bool IsEndpoint() const;
  // When an endpoint: its curve and the segment that touches it; otherwise -1 and -1.
  void GetEndpointEdge(int32_t* curve, int32_t* segment) const;
  void DeselectKeys();
  void AddCurveLink(K_Curve* curve, int32_t position);
  void ReserveCurveLinks(int32_t n);
  void DeleteCurve(int32_t n);

  // The point record; curveOffset is added to every curve index read.
  bool ReadLegacy(QK_IoStream& stream, int32_t curveOffset);
  void WriteLegacy(QK_IoStream& stream);
  bool ReadJSON(KivoDocReader& reader, int32_t curveOffset);
  void WriteJSON(KivoDocWriter& writer);

  bool fSelected = false;
  bool fPrevSelected = false;
  bool fHidden = false;
  bool fDangling = false;  // scratch mark of the connectivity pass; never saved
  QK_Vector2 fPos{0, 0};
  AnimVal fWidth;
  float fTempWidth = 0.0f;
  int32_t fParent = -2;
  AnimVec2 fAnimPos;
  QK_Vector2 fTempPos{0, 0};
  QK_Vector2 fSavedPos{0, 0};
  bool fColored = false;
  AnimColor fColor;
  AnimVal fColorStrength;
  K_Mesh* fMesh = nullptr;  // not owned; set by the mesh
  std::vector<int32_t> fCurveIDs;        // per link: the curve's index in the mesh
  std::vector<int32_t> fCurvePositions;  // per link: the point's position on that curve
};
