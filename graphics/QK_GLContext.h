#pragma once
// QK_GLOffscreen: a current fixed-function (compatibility profile) OpenGL context that draws into
// a framebuffer of its own with 24 depth and 8 stencil bits, set up the way an OpenGL view sets
// up its context for the drawing contexts: one unit per pixel, origin top left, y down, alpha
// blending and line smoothing on. The backend (one file per backend) is Mesa's surfaceless EGL,
// which needs no display and no GPU; window contexts come with the platform layer.

#include "foundation/QK_PixelBuffer.h"

#include <cstdint>
#include <memory>

class QK_GLOffscreen {
public:
  // A new context made current, or null when OpenGL is not available.
  static std::unique_ptr<QK_GLOffscreen> Create(int32_t width, int32_t height);
  ~QK_GLOffscreen();
  QK_GLOffscreen(const QK_GLOffscreen&) = delete;
  QK_GLOffscreen& operator=(const QK_GLOffscreen&) = delete;

  bool MakeCurrent();
  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  // Copies the framebuffer into dest (4-byte pixels of at least its size), top row first.
  void ReadPixels(const QK_PixelBuffer& dest);

private:
  QK_GLOffscreen() = default;
  struct State;
  std::unique_ptr<State> fState;
  int32_t fWidth = 0, fHeight = 0;
};

// The pixel scale of the current OpenGL view (1, or 2 on double-density screens): line widths and
// pixel zooms are multiplied by it.
extern int32_t QK_GLPixelScale;
