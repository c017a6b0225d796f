#include "ui/core/QK_Wnd.h"

#include "ui/core/QK_AppContext.h"
#include "ui/core/QK_Layer.h"
#include "ui/core/QK_WindowSystem.h"

#include "foundation/QK_Message.h"

#include "graphics/QK_Graphics.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/images/QK_ColorOps.h"

#include <cstring>

#include <algorithm>

namespace {
QK_AppContext* gAppContext = nullptr;
QK_WindowSystem* gWindowSystem = nullptr;
}  // namespace

QK_WindowSystem* QK_GetWindowSystem() { return gWindowSystem; }

QK_WindowSystem* QK_SetWindowSystem(QK_WindowSystem* system) {
  QK_WindowSystem* previous = gWindowSystem;
  gWindowSystem = system;
  return previous;
}

QK_AppContext* QK_GetAppContext() { return gAppContext; }

QK_AppContext* QK_SetAppContext(QK_AppContext* context) {
  QK_AppContext* previous = gAppContext;
  gAppContext = context;
  return previous;
}

QK_Wnd::QK_Wnd(QK_Wnd* owner) : fOwner(owner) { nativeKind = 1; }

QK_Wnd::~QK_Wnd() {
  if (fOpen && QK_GetWindowSystem()) QK_GetWindowSystem()->CloseWindow(this);
  while (!fLayers.empty()) {
    QK_Layer* layer = fLayers.back();
    RemoveLayer(layer);
    if (!layer->IsPopup()) delete layer;
  }
}

void QK_Wnd::AddLayer(QK_Layer* layer) {
  if (!layer || std::find(fLayers.begin(), fLayers.end(), layer) != fLayers.end()) return;
  if (layer->Window()) layer->Window()->RemoveLayer(layer);
  fLayers.push_back(layer);
  layer->Attached(this);
}

void QK_Wnd::RemoveLayer(QK_Layer* layer) {
  auto at = std::find(fLayers.begin(), fLayers.end(), layer);
  if (at == fLayers.end()) return;
  if (fPressLayer == layer) fPressLayer = nullptr;
  fLayers.erase(at);
  layer->Detached();
}

QK_Layer* QK_Wnd::LayerAt(int32_t index) const {
  return index >= 0 && index < CountLayers() ? fLayers[static_cast<size_t>(index)] : nullptr;
}

void QK_Wnd::HandleMessage(QK_Message* message) {
  if (fOwner) {
    fOwner->HandleMessage(message);
    return;
  }
  QK_AppContext* app = QK_GetAppContext();
  if (!app) return;
  if (std::recursive_mutex* mutex = app->Mutex()) {
    std::lock_guard<std::recursive_mutex> lock(*mutex);
    app->HandleMessage(message);
  } else {
    app->HandleMessage(message);
  }
}

const char* QK_Wnd::ClassName() const { return "QK_Wnd"; }

bool QK_Wnd::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Wnd") || QK_Handler::IsKindOf(name);
}

// ================================================================================================
// QK_Wnd - input entry points
// ================================================================================================

QK_Layer* QK_Wnd::LayerUnder(QK_Point point) const {
  for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
    if ((*it)->Frame().Contains(point)) return *it;
  }
  return nullptr;
}

namespace {

QK_Point in_layer(const QK_Layer* layer, QK_Point p) { return p - layer->Origin(); }

}  // namespace

// Holds the window's refreshes back for the length of one event.
struct QK_Wnd_Deferral {
  QK_Wnd* window;
  explicit QK_Wnd_Deferral(QK_Wnd* w) : window(w) { window->BeginDeferral(); }
  ~QK_Wnd_Deferral() { window->EndDeferral(); }
};

void QK_Wnd::MouseDown(QK_Point point, int32_t button, int32_t modifiers) {
  QK_Wnd_Deferral deferral(this);
  fLastMouse = point;
  if (fButtons == 0) fPressLayer = LayerUnder(point);
  fButtons |= button;
  QK_Message message;
  message.Set("modifiers", modifiers);
  if (fPressLayer) fPressLayer->MouseDown(in_layer(fPressLayer, point), button, modifiers, &message);
}

void QK_Wnd::MouseMoved(QK_Point point) {
  QK_Wnd_Deferral deferral(this);
  fLastMouse = point;
  QK_Message message;
  QK_Layer* layer = fButtons && fPressLayer ? fPressLayer : LayerUnder(point);
  if (layer) layer->MouseMoved(in_layer(layer, point), fButtons, &message);
}

void QK_Wnd::MouseUp(QK_Point point, int32_t button, int32_t modifiers) {
  QK_Wnd_Deferral deferral(this);
  fLastMouse = point;
  fButtons &= ~button;
  QK_Message message;
  message.Set("modifiers", modifiers);
  QK_Layer* layer = fPressLayer;
  if (fButtons == 0) fPressLayer = nullptr;
  if (layer) layer->MouseUp(in_layer(layer, point), button, modifiers, &message);
}

void QK_Wnd::MouseWheel(float amount, QK_Point point, int32_t modifiers) {
  QK_Wnd_Deferral deferral(this);
  fLastMouse = point;
  QK_Message message;
  message.Set("wheelDistance", amount);
  QK_Layer* layer = fButtons && fPressLayer ? fPressLayer : LayerUnder(point);
  if (layer) layer->MouseWheel(amount, in_layer(layer, point), modifiers, &message);
}

void QK_Wnd::KeyDown(int32_t key, int32_t modifiers, int32_t extra) {
  QK_Wnd_Deferral deferral(this);
  if (!fLayers.empty()) fLayers.back()->KeyDown(key, modifiers, extra);
}

void QK_Wnd::KeyUp(int32_t key, int32_t modifiers, int32_t extra) {
  QK_Wnd_Deferral deferral(this);
  if (!fLayers.empty()) fLayers.back()->KeyUp(key, modifiers, extra);
}

// ================================================================================================
// QK_Wnd - painting
// ================================================================================================

void QK_Wnd::EndDeferral() {
  if (fDeferDepth > 0) --fDeferDepth;
  if (fDeferDepth == 0 && fRepaintPending) {
    fRepaintPending = false;
    Repaint();
  }
}

void QK_Wnd::RequestRepaint() {
  if (fDeferDepth > 0) {
    fRepaintPending = true;
    return;
  }
  Repaint();
}

void QK_Wnd::Repaint() {
  ++fRepaints;
  const QK_PixelBuffer& picture = Compose();
  if (QK_WindowSystem* system = QK_GetWindowSystem()) {
    if (fOpen && picture.data) system->Present(this, picture);
  }
}

bool QK_Wnd::Show() {
  QK_WindowSystem* system = QK_GetWindowSystem();
  if (!system) return false;
  if (!fOpen) {
    if (!system->OpenWindow(this)) return false;
    fOpen = true;
    SetBackingScale(system->BackingScale(this));
  }
  system->ShowWindow(this, true);
  Repaint();
  return true;
}

void QK_Wnd::SetClientSize(int32_t width, int32_t height) {
  fClientSize = QK_Point(std::max(1, width), std::max(1, height));
}

const QK_PixelBuffer& QK_Wnd::Compose() {
  const int32_t s = fBackingScale;
  if (!fPicture) fPicture = std::make_unique<QK_BaseImage>();
  if (fPicture->Allocate(fClientSize.x * s, fClientSize.y * s, 32) != 0) {
    fPicture->FreePixels();
    return fPicture->PixelBuffer();
  }
  const QK_PixelBuffer& out = fPicture->PixelBuffer();
  QK_Graphics(out).ClearToColor(QK_Theme().WindowBackground);
  for (QK_Layer* layer : fLayers) {
    const QK_PixelBuffer& image = layer->Image();
    if (!image.data) continue;
    // The origin is scaled with the picture, so a layer off the window origin lands where its
    // scale-1 position says.
    const int32_t x0 = layer->Frame().left * s, y0 = layer->Frame().top * s;
    for (int32_t y = 0; y < image.height; ++y) {
      const int32_t ty = y0 + y;
      if (ty < 0 || ty >= out.height) continue;
      const int32_t from = std::max(0, -x0), to = std::min(image.width, out.width - x0);
      if (from >= to) continue;
      std::memcpy(out.At(x0 + from, ty), image.At(from, y), static_cast<size_t>(to - from) * 4);
    }
  }
  return out;
}
