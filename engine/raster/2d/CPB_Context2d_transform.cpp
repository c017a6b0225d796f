// CPB_Context2d - the current transform, the pattern transform and image, perspective, and the
// reserved slots. The two transforms share one set of steps.
#include "engine/raster/2d/CPB_Context2d.h"

#include <cstring>

namespace {

void rotate3(CPB_Matrix* m, const float* angles) {
  m->RotateY(angles[0]);
  m->RotateX(angles[1]);
  m->RotateZ(angles[2]);
}

void concat(CPB_Matrix* m, const CPB_Matrix& after) {
  const CPB_Matrix held = *m;
  CPB_MatrixConcat(held, m, after);
}

void pre_concat(CPB_Matrix* m, const CPB_Matrix& before) {
  const CPB_Matrix held = *m;
  CPB_MatrixPreConcat(held, m, before);
}

}  // namespace

// ---- Current transform

void CPB_Context2d::ResetTransform() {
  transform.SetIdentity();
}
void CPB_Context2d::ScaleUniform(float s) {
  transform.Scale(s, s, 1.0f);
}
void CPB_Context2d::Scale(float sx, float sy) {
  transform.Scale(sx, sy, 1.0f);
}
void CPB_Context2d::Scale2(const float* pair) {
  transform.Scale(pair[0], pair[1], 1.0f);
}
void CPB_Context2d::Scale3(const float* point) {
  transform.Scale(point[0], point[1], point[2]);
}
void CPB_Context2d::Rotate(float angle) {
  const float angles[3] = {0.0f, 0.0f, angle};
  rotate3(&transform, angles);
}
void CPB_Context2d::Rotate3(const float* angles) {
  rotate3(&transform, angles);
}
void CPB_Context2d::ReservedTransform0() {}
void CPB_Context2d::ReservedTransform1() {}
void CPB_Context2d::ReservedTransform2() {}
void CPB_Context2d::Translate(float x, float y) {
  transform.Translate(x, y, 0.0f);
}
void CPB_Context2d::Translate2(const float* pair) {
  transform.Translate(pair[0], pair[1], 0.0f);
}
void CPB_Context2d::Translate3(const float* point) {
  transform.Translate(point[0], point[1], point[2]);
}
void CPB_Context2d::Concat(const CPB_Matrix& matrix) {
  concat(&transform, matrix);
}
void CPB_Context2d::PreConcat(const CPB_Matrix& matrix) {
  pre_concat(&transform, matrix);
}
void CPB_Context2d::GetTransform(CPB_Matrix* out) {
  *out = transform;
}
void CPB_Context2d::SetTransform(const CPB_Matrix& matrix) {
  transform = matrix;
}

// ---- Pattern transform

void CPB_Context2d::ResetPatternTransform() {
  patternTransform.SetIdentity();
}
void CPB_Context2d::PatternScaleUniform(float s) {
  patternTransform.Scale(s, s, 1.0f);
}
void CPB_Context2d::PatternScale(float sx, float sy) {
  patternTransform.Scale(sx, sy, 1.0f);
}
void CPB_Context2d::PatternScale2(const float* pair) {
  patternTransform.Scale(pair[0], pair[1], 1.0f);
}
void CPB_Context2d::PatternScale3(const float* point) {
  patternTransform.Scale(point[0], point[1], point[2]);
}
void CPB_Context2d::PatternRotate(float angle) {
  const float angles[3] = {0.0f, 0.0f, angle};
  rotate3(&patternTransform, angles);
}
void CPB_Context2d::PatternRotate3(const float* angles) {
  rotate3(&patternTransform, angles);
}
void CPB_Context2d::ReservedPatternTransform0() {}
void CPB_Context2d::ReservedPatternTransform1() {}
void CPB_Context2d::ReservedPatternTransform2() {}
void CPB_Context2d::PatternTranslate(float x, float y) {
  patternTransform.Translate(x, y, 0.0f);
}
void CPB_Context2d::PatternTranslate2(const float* pair) {
  patternTransform.Translate(pair[0], pair[1], 0.0f);
}
void CPB_Context2d::PatternTranslate3(const float* point) {
  patternTransform.Translate(point[0], point[1], point[2]);
}
void CPB_Context2d::PatternConcat(const CPB_Matrix& matrix) {
  concat(&patternTransform, matrix);
}
void CPB_Context2d::PatternPreConcat(const CPB_Matrix& matrix) {
  pre_concat(&patternTransform, matrix);
}
void CPB_Context2d::GetPatternTransform(CPB_Matrix* out) {
  *out = patternTransform;
}
void CPB_Context2d::SetPatternTransform(const CPB_Matrix& matrix) {
  patternTransform = matrix;
}

// ---- Pattern image

void CPB_Context2d::SetPattern(const CPB_PixelBuffer* image) {
  if (image == nullptr) {
    patternOn = 0;
    return;
  }
  pattern = *image;
  patternOn = 1;
  const float w = static_cast<float>(image->width), h = static_cast<float>(image->height);
  const float corners[3][3] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}};
  const float coords[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  std::memcpy(patternCorners, corners, sizeof corners);
  std::memcpy(patternTexCoords, coords, sizeof coords);
}

CPB_PixelBuffer* CPB_Context2d::GetPattern() {
  return &pattern;
}

void CPB_Context2d::ClearPattern() {
  SetPattern(nullptr);
}

// ---- Perspective

void CPB_Context2d::SetPerspective(uint8_t on) {
  perspective = on;
}
void CPB_Context2d::SetPerspectiveOffsetZ(float z) {
  perspectiveOffset[2] = z;
}
void CPB_Context2d::SetPerspectiveOffset2(const float* pair) {
  perspectiveOffset[0] = pair[0];
  perspectiveOffset[1] = pair[1];
}
void CPB_Context2d::SetPerspectiveOffset3(const float* point) {
  std::memcpy(perspectiveOffset, point, sizeof perspectiveOffset);
}
void CPB_Context2d::SetPerspectiveScaleXY(float s) {
  perspectiveScale[0] = perspectiveScale[1] = s;
}
void CPB_Context2d::SetPerspectiveScale2(const float* pair) {
  perspectiveScale[0] = pair[0];
  perspectiveScale[1] = pair[1];
}
void CPB_Context2d::SetPerspectiveScale3(const float* point) {
  std::memcpy(perspectiveScale, point, sizeof perspectiveScale);
}
uint8_t CPB_Context2d::GetPerspective() {
  return perspective;
}
float* CPB_Context2d::GetPerspectiveOffset() {
  return perspectiveOffset;
}
float* CPB_Context2d::GetPerspectiveOffsetAgain() {
  return perspectiveOffset;
}

// ---- Reserved slots: they keep their places and their stated results.

void CPB_Context2d::ReservedOp0() {}
void CPB_Context2d::ReservedOp1() {}
void CPB_Context2d::ReservedOp2() {}
void CPB_Context2d::ReservedOp3() {}
void CPB_Context2d::ReservedOp4() {}
int32_t CPB_Context2d::ReservedGet0() {
  return 0;
}
CPB_Float4 CPB_Context2d::ReservedGet1() {
  return CPB_Float4{{0, 0, 0, 0}};
}
float* CPB_Context2d::ReservedGet2(float* out) {
  out[0] = out[1] = 0.0f;
  return out;
}
float* CPB_Context2d::ReservedGet3(float* out) {
  out[0] = out[1] = out[2] = 0.0f;
  return out;
}
