// QK_GLOffscreen over Mesa's surfaceless EGL platform and a framebuffer object.

#include "graphics/QK_GLContext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <mutex>
#include <vector>

int32_t QK_GLPixelScale = 1;

namespace {

EGLDisplay gDisplay = EGL_NO_DISPLAY;

// The surfaceless display, initialised once per process.
EGLDisplay display() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get) return;
    EGLDisplay d = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) gDisplay = d;
  });
  return gDisplay;
}

}  // namespace

struct QK_GLOffscreen::State {
  EGLContext context = EGL_NO_CONTEXT;
  GLuint framebuffer = 0, colour = 0, depthStencil = 0;
};

std::unique_ptr<QK_GLOffscreen> QK_GLOffscreen::Create(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > 8192 || height > 8192) return nullptr;
  EGLDisplay d = display();
  if (d == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(d, configAttributes, &config, 1, &count);
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  std::unique_ptr<QK_GLOffscreen> gl(new QK_GLOffscreen());
  gl->fState = std::make_unique<State>();
  gl->fWidth = width;
  gl->fHeight = height;
  State& s = *gl->fState;
  s.context = eglCreateContext(d, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                               contextAttributes);
  if (s.context == EGL_NO_CONTEXT || !gl->MakeCurrent()) return nullptr;
  glGenFramebuffers(1, &s.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  glGenRenderbuffers(1, &s.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, s.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
  glGenRenderbuffers(1, &s.depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, s.depthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            s.depthStencil);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return nullptr;
  // What an OpenGL view sets up before the drawing contexts draw.
  glViewport(0, 0, width * QK_GLPixelScale, height * QK_GLPixelScale);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return gl;
}

QK_GLOffscreen::~QK_GLOffscreen() {
  if (!fState || fState->context == EGL_NO_CONTEXT) return;
  if (MakeCurrent()) {
    glDeleteFramebuffers(1, &fState->framebuffer);
    glDeleteRenderbuffers(1, &fState->colour);
    glDeleteRenderbuffers(1, &fState->depthStencil);
  }
  eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(gDisplay, fState->context);
}

bool QK_GLOffscreen::MakeCurrent() {
  if (!eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, fState->context)) return false;
  if (fState->framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, fState->framebuffer);
  return true;
}

void QK_GLOffscreen::ReadPixels(const QK_PixelBuffer& dest) {
  if (!dest.data || dest.bytesPerPixel != 4 || dest.width < fWidth || dest.height < fHeight) return;
  glFinish();
  std::vector<uint8_t> rows(size_t(fWidth) * size_t(fHeight) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, fWidth, fHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  // OpenGL's rows run bottom-up.
  for (int32_t y = 0; y < fHeight; ++y)
    std::copy_n(rows.data() + size_t(fHeight - 1 - y) * size_t(fWidth) * 4, size_t(fWidth) * 4,
                dest.At(0, y));
}
