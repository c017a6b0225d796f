#include "graphics/QK_Graphics_OpenGL_Fixed.h"

#include "graphics/QK_Font.h"
#include "graphics/QK_GLContext.h"
#include "graphics/QK_GraphicsUtil_p.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/pixels/QK_PixelOps.h"
#include "graphics/raster/QK_Raster.h"

#include "foundation/QK_Math.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using qk_graphics::FlagScope;
using qk_graphics::round_px;

namespace {

GLUtesselator* tess_of(void* t) { return static_cast<GLUtesselator*>(t); }

void tess_begin(GLenum) { glBegin(GL_TRIANGLES); }
void tess_end() { glEnd(); }
void tess_vertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
void tess_edge_flag(GLboolean) {}
void tess_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
  auto* store = static_cast<std::deque<std::array<double, 3>>*>(user);
  store->push_back({coords[0], coords[1], coords[2]});
  *out = store->back().data();
}
void tess_error(GLenum code) {
  std::fprintf(stderr, "Tessellation Error: %s\n", gluErrorString(code));
}

// A checkerboard of 4 x 4-pixel cells.
const GLubyte* stipple_pattern() {
  static GLubyte pattern[128];
  static bool built = false;
  if (!built) {
    for (int row = 0; row < 32; ++row)
      for (int b = 0; b < 4; ++b) pattern[row * 4 + b] = (row / 4) % 2 ? 0xF0 : 0x0F;
    built = true;
  }
  return pattern;
}

QK_Vector2 curve_tangent(float t, const QK_Vector2 p[4]) {
  const float c[8] = {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y};
  return QK_BezierTangent(t, c);
}

QK_Vector2 bezier(const QK_Vector2 p[4], float t) {
  const float u = 1 - t, a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return QK_Vector2(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                    a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
}

// Steps for a curve: the chord estimate rounded up to even, between 2 and maxSteps.
int32_t curve_steps(const QK_Vector2 p[4], float tolerance, int32_t maxSteps) {
  const QK_Vector2 m((p[1].x + p[2].x) / 2, (p[1].y + p[2].y) / 2);
  const float len = std::hypot(p[0].x - m.x, p[0].y - m.y) + std::hypot(p[3].x - m.x, p[3].y - m.y);
  int32_t k = tolerance > 0 ? int32_t(std::min(len / tolerance, 1e6f)) : 2;
  k += k & 1;
  return std::min(maxSteps, std::max(2, k));
}

}  // namespace

QK_Graphics_OpenGL_Fixed::QK_Graphics_OpenGL_Fixed() = default;
QK_Graphics_OpenGL_Fixed::QK_Graphics_OpenGL_Fixed(const QK_PixelBuffer& buffer)
    : QK_Graphics(buffer) {}

QK_Graphics_OpenGL_Fixed::~QK_Graphics_OpenGL_Fixed() {
  if (fTess) gluDeleteTess(tess_of(fTess));
}

void QK_Graphics_OpenGL_Fixed::SetTessellation(bool on) {
  if (!fOpenGLMode) {
    fTessellation = false;
    return;
  }
  fTessellation = on;
  if (on && !fTess) {
    GLUtesselator* t = gluNewTess();
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessCallback(t, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tess_begin));
    gluTessCallback(t, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tess_end));
    gluTessCallback(t, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tess_vertex));
    gluTessCallback(t, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(tess_edge_flag));
    gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tess_combine));
    gluTessCallback(t, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(tess_error));
    fTess = t;
  }
}

// ==== State ======================================================================================

void QK_Graphics_OpenGL_Fixed::SetColor(const rgb_color& c) {
  QK_Graphics::SetColor(c);
  if (fOpenGLMode) glColor4ub(c.r, c.g, c.b, c.a);
}

void QK_Graphics_OpenGL_Fixed::SetPenWidth(int32_t width) {
  QK_Graphics::SetPenWidth(width);
  if (fOpenGLMode) glLineWidth(GLfloat(QK_GLPixelScale * width));
}

void QK_Graphics_OpenGL_Fixed::SetSmoothing(bool on) {
  QK_Graphics::SetSmoothing(on);
  if (!fOpenGLMode) return;
  if (on) glEnable(GL_LINE_SMOOTH);
  else glDisable(GL_LINE_SMOOTH);
}

void QK_Graphics_OpenGL_Fixed::SetMaskingMode(int32_t mode) {
  QK_Graphics::SetMaskingMode(mode);
  if (fOpenGLMode) ApplyMaskingMode();
}

void QK_Graphics_OpenGL_Fixed::ApplyMaskingMode() {
  const int32_t m = fMaskingMode;
  const bool colour = m != 8 && m != 16;
  glColorMask(colour, colour, colour, colour);
  if (m != 4 && m != 8 && m != 12 && m != 16 && m != 17 && m != 20) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  glStencilMask(1);
  glStencilFunc(m == 4 ? GL_EQUAL : GL_ALWAYS, 1, 1);
  const GLenum op = m == 4 ? GL_KEEP : (m == 8 || m == 12) ? GL_REPLACE : GL_ZERO;
  glStencilOp(op, op, op);
}

void QK_Graphics_OpenGL_Fixed::BeginDraw() {
  if (!fOpenGLMode) {
    QK_Graphics::BeginDraw();
    return;
  }
  fPixelScaling = 1;
  QK_Graphics::BeginDraw();
  fAxisAligned = false;
}

void QK_Graphics_OpenGL_Fixed::PushMask(bool full) {
  if (!fOpenGLMode) {
    QK_Graphics::PushMask(full);
    return;
  }
  if (fMaskLevels >= 8) return;
  const int32_t index = fMaskLevels++;
  fMaskBit = uint8_t(1u << index);
  fMaskBitInverted = uint8_t(~fMaskBit);
  fActiveMaskBits = uint8_t((1u << fMaskLevels) - 1);
  if (index == 0) {
    glStencilMask(1);
    glClearStencil(full ? 1 : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
  }
}

void QK_Graphics_OpenGL_Fixed::PopMask() {
  QK_Graphics::PopMask();
  if (fOpenGLMode && fMaskLevels == 0) {
    glStencilMask(1);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
  }
}

void QK_Graphics_OpenGL_Fixed::ClearMask() {
  if (!fOpenGLMode) {
    QK_Graphics::ClearMask();
    return;
  }
  if (fMaskLevels > 0) {
    glStencilMask(1);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
  }
}

void QK_Graphics_OpenGL_Fixed::ClearToColor(const rgb_color& c) {
  if (!fOpenGLMode) {
    QK_Graphics::ClearToColor(c);
    return;
  }
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// ==== Shapes =====================================================================================

void QK_Graphics_OpenGL_Fixed::SetStipple(bool on) {
  if (on) {
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(stipple_pattern());
  } else {
    glDisable(GL_POLYGON_STIPPLE);
  }
}

void QK_Graphics_OpenGL_Fixed::BeginShape() {
  if (!fOpenGLMode) {
    QK_Graphics::BeginShape();
    return;
  }
  fNearCount = 0;
  fCurves.clear();
  fCollectingCurves = fCollectCurvesInOpenGL;
  SetStipple((fMaskingMode & 2) != 0);
  fInShape = true;
  if (fTessellation && fTess) {
    fVertices.clear();
    gluTessBeginPolygon(tess_of(fTess), &fVertices);
    gluTessBeginContour(tess_of(fTess));
  } else {
    glBegin(GL_POLYGON);
  }
}

void QK_Graphics_OpenGL_Fixed::AddShapeVertex(float x0, float y0, float x1, float y1, float t0,
                                             float t1) {
  if (!fOpenGLMode) {
    QK_Graphics::AddShapeVertex(x0, y0, x1, y1, t0, t1);
    return;
  }
  if (fTessellation && fTess) {
    fVertices.push_back({double(x1), double(y1), 0.0});
    double* slot = fVertices.back().data();
    gluTessVertex(tess_of(fTess), slot, slot);
  } else {
    glVertex2f(x1, y1);
  }
}

void QK_Graphics_OpenGL_Fixed::NextContour() {
  if (!Tessellating() || !fInShape) return;
  gluTessEndContour(tess_of(fTess));
  gluTessBeginContour(tess_of(fTess));
}

bool QK_Graphics_OpenGL_Fixed::EndShape() {
  if (!fOpenGLMode) return QK_Graphics::EndShape();
  if (fCollectingCurves) ChainAndReplayCurves();
  if (fTessellation && fTess) {
    gluTessEndContour(tess_of(fTess));
    gluTessEndPolygon(tess_of(fTess));
    fVertices.clear();
  } else {
    glEnd();
  }
  fInShape = false;
  SetStipple(false);
  return true;
}

bool QK_Graphics_OpenGL_Fixed::FillPolygon(QK_RasterPolygon* polygon, bool alreadyTransformed) {
  if (!fOpenGLMode) return QK_Graphics::FillPolygon(polygon, alreadyTransformed);
  if (!polygon || (polygon->count != 3 && polygon->count != 4)) return false;
  const float half = fBuffer.height / 2.0f, hw = fBuffer.width / 2.0f;
  float xs[4], ys[4];
  for (int32_t i = 0; i < polygon->count; ++i) {
    const float* v = polygon->vertices[i];
    xs[i] = v[0];
    ys[i] = v[5];
    if (!alreadyTransformed) {
      QK_Vector2 n;
      if (!WorldToScreen(QK_Vector2(v[0], v[5]), &n)) return false;
      xs[i] = n.x;
      ys[i] = n.y;
    }
  }
  glBegin(polygon->count == 3 ? GL_TRIANGLES : GL_QUADS);
  for (int32_t i = 0; i < polygon->count; ++i) {
    if (polygon->kind >= 5) glTexCoord2f(polygon->vertices[i][2], polygon->vertices[i][3]);
    glVertex2f(half * xs[i] + hw, half - half * ys[i]);
  }
  glEnd();
  return true;
}

// ==== Rects, lines and curves ====================================================================

void QK_Graphics_OpenGL_Fixed::SelectionRect(QK_Rect r, bool filled) {
  if (!fOpenGLMode) {
    QK_Graphics::SelectionRect(r, filled);
    return;
  }
  const rgb_color colour = fColor;
  const int32_t pen = fPenWidth;
  SetPenWidth(1);
  const int32_t s = fPixelScaling;
  if (s > 1) {
    const int32_t top = r.top;
    r.left *= s;
    r.top *= s;
    r.right = s * (r.right + 1) - 1;
    r.bottom = top * s + (r.bottom - top + 1) * s - 1;
  }
  if (filled) {
    SetColor(rgb_color{0, 0, 0, 128});
    FillRect(r);
  } else {
    SetColor(rgb_color{0, 0, 0, 64});
    BeginShape();
    AddShapeVertex(0, 0, float(r.left), float(r.top), -1, -1);
    AddShapeVertex(0, 0, float(r.right), float(r.top), -1, -1);
    AddShapeVertex(0, 0, float(r.right), float(r.bottom), -1, -1);
    AddShapeVertex(0, 0, float(r.left), float(r.bottom), -1, -1);
    (void)EndShape();
    SetColor(rgb_color{0, 0, 0, 128});
    HorizontalLine(r.left, r.right, r.top);
    HorizontalLine(r.left, r.right, r.bottom);
    VerticalLine(r.top, r.bottom, r.left);
    VerticalLine(r.top, r.bottom, r.right);
  }
  SetColor(colour);
  SetPenWidth(pen);
}

void QK_Graphics_OpenGL_Fixed::DimRect(QK_Rect r) {
  if (!fOpenGLMode) {
    QK_Graphics::DimRect(r);
    return;
  }
  glBegin(GL_QUADS);
  glVertex2i(r.left, r.top);
  glVertex2i(r.right + 1, r.top);
  glVertex2i(r.right + 1, r.bottom + 1);
  glVertex2i(r.left, r.bottom + 1);
  glEnd();
}

void QK_Graphics_OpenGL_Fixed::PixelLineTo(int32_t x, int32_t y) {
  if (!fOpenGLMode) {
    QK_Graphics::PixelLineTo(x, y);
    return;
  }
  glBegin(GL_LINES);
  glVertex2i(fPixelPenX, fPixelPenY);
  glVertex2i(x, y);
  glEnd();
  fPixelPenX = x;
  fPixelPenY = y;
}

void QK_Graphics_OpenGL_Fixed::PixelLine(float x0, float y0, float x1, float y1) {
  if (!fOpenGLMode) {
    QK_Graphics::PixelLine(x0, y0, x1, y1);
    return;
  }
  glBegin(GL_LINES);
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glEnd();
}

void QK_Graphics_OpenGL_Fixed::HorizontalLine(int32_t x0, int32_t x1, int32_t y) {
  if (!fOpenGLMode) {
    QK_Graphics::HorizontalLine(x0, x1, y);
    return;
  }
  if (y < fClipRect.top || y > fClipRect.bottom) return;
  if ((x0 < fClipRect.left && x1 < fClipRect.left) || (x0 > fClipRect.right && x1 > fClipRect.right))
    return;
  // Through pixel centres, so the line covers exactly its row.
  glBegin(GL_LINES);
  glVertex2f(float(x0), y + 0.5f);
  glVertex2f(float(x1) + 1.0f, y + 0.5f);
  glEnd();
}

void QK_Graphics_OpenGL_Fixed::VerticalLine(int32_t y0, int32_t y1, int32_t x) {
  if (!fOpenGLMode) {
    QK_Graphics::VerticalLine(y0, y1, x);
    return;
  }
  if (x < fClipRect.left || x > fClipRect.right) return;
  if ((y0 < fClipRect.top && y1 < fClipRect.top) || (y0 > fClipRect.bottom && y1 > fClipRect.bottom))
    return;
  glBegin(GL_LINES);
  glVertex2f(x + 0.5f, float(y0));
  glVertex2f(x + 0.5f, float(y1) + 1.0f);
  glEnd();
}

void QK_Graphics_OpenGL_Fixed::DrawSegment(const QK_Vector2 p[4]) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawSegment(p);
    return;
  }
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, p[i].x);
    maxX = std::max(maxX, p[i].x);
    minY = std::min(minY, p[i].y);
    maxY = std::max(maxY, p[i].y);
  }
  if (std::floor(maxX) + 1 < fClipRect.left || std::floor(minX) > fClipRect.right ||
      std::floor(maxY) + 1 < fClipRect.top || std::floor(minY) > fClipRect.bottom)
    return;
  const int32_t n = curve_steps(p, fCurveTolerance, fMaxCurveSteps);
  glBegin(GL_LINE_STRIP);
  glVertex2f(p[0].x, p[0].y);
  for (int32_t i = 1; i <= n; ++i) {
    const QK_Vector2 b = bezier(p, float(i) / float(n));
    glVertex2f(b.x, b.y);
  }
  glEnd();
}

void QK_Graphics_OpenGL_Fixed::DrawFatBezier(const QK_Vector2 curve[4], float w0, float w1,
                                             float t0, float t1) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawFatBezier(curve, w0, w1, t0, t1);
    return;
  }
  FlagScope noCollect(fCollectCurvesInOpenGL, false);
  if (w0 < 1.5f && w1 < 1.5f) w0 = w1 = 1.5f;
  if (!fPreciseSmoothing && fSmoothing) {
    w0 += 1.0f;
    w1 += 1.0f;
  }
  QK_Graphics::DrawFatBezier(curve, w0, w1, t0, t1);
}

void QK_Graphics_OpenGL_Fixed::DrawFatSegment(const QK_Vector2 p[4], float w0, float w1, float t0,
                                              float t1) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawFatSegment(p, w0, w1, t0, t1);
    return;
  }
  float minX = std::clamp(p[0].x, -1e6f, 1e6f), maxX = minX;
  float minY = std::clamp(p[0].y, -1e6f, 1e6f), maxY = minY;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, p[i].x);
    maxX = std::max(maxX, p[i].x);
    minY = std::min(minY, p[i].y);
    maxY = std::max(maxY, p[i].y);
  }
  if (maxX < 0 || maxY < 0 || minX > fBuffer.width || minY > fBuffer.height) return;
  SetStipple((fMaskingMode & 2) != 0);
  const bool partial = t0 > 1e-6f || t1 < 0.999999f;
  int32_t n = partial ? 2 * fMaxCurveSteps : curve_steps(p, fCurveTolerance, fMaxCurveSteps);
  if (fRoundStartCap || fRoundEndCap) n = std::max(n, 10);
  const float h0 = std::max(w0 - 1, 0.0f) / 2, h1 = std::max(w1 - 1, 0.0f) / 2;
  auto half = [&](float t) { return h0 + (h1 - h0) * (3 * t * t - 2 * t * t * t); };
  auto normal_of = [](QK_Vector2 t) {
    const float len = std::hypot(t.x, t.y);
    return len < 1e-6f ? QK_Vector2(0, 1) : QK_Vector2(-t.y / len, t.x / len);
  };
  QK_Vector2 tangent = fStartTangentFromCurve ? curve_tangent(0.0f, p) : p[1] - p[0];
  QK_Vector2 nrm = normal_of(tangent);
  QK_Vector2 prevL = p[0] + nrm * h0, prevR = p[0] - nrm * h0;
  QK_Vector2 startL = prevL, startR = prevR, endL = prevL, endR = prevR;
  glBegin(GL_QUAD_STRIP);
  bool started = t0 <= 1e-6f, ended = false;
  if (started) {
    glVertex2f(prevL.x, prevL.y);
    glVertex2f(prevR.x, prevR.y);
  }
  for (int32_t i = 1; i <= n && !ended; ++i) {
    const float t = float(i) / float(n);
    const QK_Vector2 b = bezier(p, t);
    if (i == n) tangent = fEndTangentFromCurve ? curve_tangent(1.0f, p) : p[3] - p[2];
    else tangent = bezier(p, float(i + 1) / float(n)) - b;
    nrm = normal_of(tangent);
    const QK_Vector2 L = b + nrm * half(t), R = b - nrm * half(t);
    if (t >= t0 && t <= t1) {
      glVertex2f(L.x, L.y);
      glVertex2f(R.x, R.y);
      if (!started) {
        glVertex2f(prevL.x, prevL.y);
        glVertex2f(prevR.x, prevR.y);
        startL = prevL;
        startR = prevR;
        started = true;
      }
    } else if (t > t1 && started) {
      glVertex2f(prevL.x, prevL.y);
      glVertex2f(prevR.x, prevR.y);
      endL = prevL;
      endR = prevR;
      ended = true;
    }
    prevL = L;
    prevR = R;
  }
  if (!ended) {
    endL = prevL;
    endR = prevR;
    glVertex2f(prevL.x, prevL.y);
    glVertex2f(prevR.x, prevR.y);
  }
  glEnd();
  FlagScope noJitter(fJitter, false);
  for (int cap = 0; cap < 2; ++cap) {
    if (!(cap == 0 ? fRoundStartCap : fRoundEndCap)) continue;
    const QK_Vector2 a = cap == 0 ? startL : endL, b = cap == 0 ? startR : endR;
    const float r = std::hypot(a.x - b.x, a.y - b.y) / 2;
    QK_Vector2 arcs[4][4];
    CircleArcs((a.x + b.x) / 2, (a.y + b.y) / 2, r, r, arcs);
    BeginShape();
    for (auto& arc : arcs) AddShapeBezier(arc);
    (void)EndShape();
  }
  SetStipple(false);
}

// ==== Markers ====================================================================================

void QK_Graphics_OpenGL_Fixed::DrawMarker3D(float x, float y, float z) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawMarker3D(x, y, z);
    return;
  }
  const float v[4] = {x, y, z, 1.0f};
  float h[4];
  Matrix().TransformVector4(v, h);
  if (!(h[3] > 0)) return;
  const int32_t px = round_px(h[0] / h[3]), py = round_px(h[1] / h[3]);
  if (!(fClipRect.left - 2 < px && px < fClipRect.right + 2 && fClipRect.top - 2 < py &&
        py < fClipRect.bottom + 2))
    return;
  glBegin(GL_QUADS);
  glVertex2i(px - 2, py - 2);
  glVertex2i(px + 2, py - 2);
  glVertex2i(px + 2, py + 2);
  glVertex2i(px - 2, py + 2);
  glEnd();
}

void QK_Graphics_OpenGL_Fixed::DrawMarker(float x, float y) { DrawMarker3D(x, y, 0.0f); }

void QK_Graphics_OpenGL_Fixed::DrawFatMarker3D(float x, float y, float z, float size) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawFatMarker3D(x, y, z, size);
    return;
  }
  const float v[4] = {x, y, z, 1.0f};
  float h[4];
  Matrix().TransformVector4(v, h);
  if (!(h[3] > 0)) return;
  const int32_t px = round_px(h[0] / h[3]), py = round_px(h[1] / h[3]), s = round_px(size);
  glBegin(GL_QUADS);
  glVertex2i(px - s, py - s);
  glVertex2i(px + s - 1, py - s);
  glVertex2i(px + s - 1, py + s - 1);
  glVertex2i(px - s, py + s - 1);
  glEnd();
}

void QK_Graphics_OpenGL_Fixed::DrawFatMarker(float x, float y, float size) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawFatMarker(x, y, size);
    return;
  }
  DrawFatMarker3D(x, y, 0.0f, size);
}

// ==== Images and text ============================================================================

void QK_Graphics_OpenGL_Fixed::DrawPixels(const QK_PixelBuffer& image, int32_t x, int32_t y,
                                          float zoomX, float zoomY, bool blend) {
  const bool blending = glIsEnabled(GL_BLEND);
  if (!blend) glDisable(GL_BLEND);
  const bool bottomUp = image.rowBytes < 1;
  const uint8_t* first = bottomUp ? image.At(0, image.height - 1) : image.data;
  const int32_t rowPixels = std::abs(image.rowBytes) / 4;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
  glPixelZoom(zoomX, bottomUp ? -zoomY : zoomY);
  // A raster position outside the viewport would drop the whole image: start inside, then move.
  glRasterPos2i(0, 0);
  glBitmap(0, 0, 0, 0, GLfloat(x), GLfloat(-y), nullptr);
  glDrawPixels(image.width, image.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, first);
  glPixelZoom(1, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (!blend && blending) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
}

void QK_Graphics_OpenGL_Fixed::DrawImage(const QK_PixelBuffer& image, float x, float y) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawImage(image, x, y);
    return;
  }
  const float v[4] = {x, y, 0, 1};
  float h[4];
  Matrix().TransformVector4(v, h);
  if (!image.data || image.bytesPerPixel != 4 || !(h[3] > 0)) return;
  const float s = float(QK_GLPixelScale);
  DrawPixels(image, round_px(h[0] / h[3]), round_px(h[1] / h[3]), s, -s, false);
}

void QK_Graphics_OpenGL_Fixed::DrawImageAlpha(const QK_PixelBuffer& image, float x, float y,
                                              bool updateAlpha) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawImageAlpha(image, x, y, updateAlpha);
    return;
  }
  const float v[4] = {x, y, 0, 1};
  float h[4];
  Matrix().TransformVector4(v, h);
  if (!image.data || image.bytesPerPixel != 4 || !(h[3] > 0)) return;
  const float s = float(QK_GLPixelScale);
  DrawPixels(image, round_px(h[0] / h[3]), round_px(h[1] / h[3]), s, -s, true);
}

void QK_Graphics_OpenGL_Fixed::DrawScaledPixels(const QK_PixelBuffer& image, float x, float y,
                                                float width, float height, bool blend) {
  if (!image.data || image.bytesPerPixel != 4 || image.width < 1 || image.height < 1) return;
  int32_t px = round_px(x), py = round_px(y);
  if (!fAxisAligned) {
    const float v[4] = {x, y, 0, 1};
    float h[4];
    Matrix().TransformVector4(v, h);
    if (!(h[3] > 0)) return;
    px = round_px(h[0] / h[3]);
    py = round_px(h[1] / h[3]);
  }
  const float s = float(QK_GLPixelScale);
  DrawPixels(image, px, py, s * width / image.width, -s * height / image.height, blend);
}

void QK_Graphics_OpenGL_Fixed::DrawImageScaled(const QK_PixelBuffer& image, float x, float y,
                                               float width, float height, bool smooth) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawImageScaled(image, x, y, width, height, smooth);
    return;
  }
  DrawScaledPixels(image, x, y, width, height, false);
}

void QK_Graphics_OpenGL_Fixed::DrawImageScaledAlpha(const QK_PixelBuffer& image, float x, float y,
                                                    float width, float height, bool smooth,
                                                    bool updateAlpha) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawImageScaledAlpha(image, x, y, width, height, smooth, updateAlpha);
    return;
  }
  DrawScaledPixels(image, x, y, width, height, true);
}

void QK_Graphics_OpenGL_Fixed::DrawText(const char* text, int32_t justification,
                                        int32_t vertical) {
  if (!fOpenGLMode) {
    QK_Graphics::DrawText(text, justification, vertical);
    return;
  }
  QK_Font* font = fFont;
  if (!font || !text) return;
  const float v[4] = {fPenX, fPenY, 0, 1};
  float h[4];
  Matrix().TransformVector4(v, h);
  if (!(h[3] > 0)) return;
  int32_t y = round_px(h[1] / h[3]);
  const int32_t ascent = font->Ascent(), line = font->LineHeight();
  if (vertical == 3) y += ascent - ascent / 8;
  else if (vertical == 4) y += ascent / 2 - ascent / 8;
  if (y < -line || y > fBuffer.height + line) return;
  int32_t x = round_px(h[0] / h[3]);
  const int32_t width = font->TextWidth(text);
  if (justification == 0) x -= width;
  else if (justification == 4) x -= width / 2;
  if (width < 1 || line < 1) return;
  if (!fGLTextImage) fGLTextImage = std::make_unique<QK_BaseImage>();
  if (fGLTextImage->Width() < width || fGLTextImage->Height() < line)
    if (fGLTextImage->Allocate(std::max(width, fGLTextImage->Width()),
                               std::max(line, fGLTextImage->Height()), 32) != 0)
      return;
  const QK_PixelBuffer& image = fGLTextImage->PixelBuffer();
  QK_Pixels::Fill(image, rgb_color{0, 0, 0, 0});
  font->RenderString(image, text, 0, ascent, rgb_color{255, 255, 255, 255});
  for (int32_t row = 0; row < image.height; ++row) {
    uint8_t* p = image.At(0, row);
    for (int32_t i = 0; i < image.width; ++i, p += 4) {
      p[3] = p[2];
      p[0] = fColor.b;
      p[1] = fColor.g;
      p[2] = fColor.r;
    }
  }
  const float s = float(QK_GLPixelScale);
  DrawPixels(image, x, y - ascent, s, -s, true);
}
