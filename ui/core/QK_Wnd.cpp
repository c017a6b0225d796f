#include "ui/core/QK_Wnd.h"

#include "ui/core/QK_AppContext.h"
#include "ui/core/QK_Layer.h"

#include "foundation/QK_Message.h"

#include <algorithm>

namespace {
QK_AppContext* gAppContext = nullptr;
}  // namespace

QK_AppContext* QK_GetAppContext() { return gAppContext; }

QK_AppContext* QK_SetAppContext(QK_AppContext* context) {
  QK_AppContext* previous = gAppContext;
  gAppContext = context;
  return previous;
}

QK_Wnd::QK_Wnd(QK_Wnd* owner) : fOwner(owner) { nativeKind = 1; }

QK_Wnd::~QK_Wnd() {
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

void QK_Wnd::MouseDown(QK_Point point, int32_t button, int32_t modifiers) {
  fLastMouse = point;
  if (fButtons == 0) fPressLayer = LayerUnder(point);
  fButtons |= button;
  QK_Message message;
  message.Set("modifiers", modifiers);
  if (fPressLayer) fPressLayer->MouseDown(in_layer(fPressLayer, point), button, modifiers, &message);
}

void QK_Wnd::MouseMoved(QK_Point point) {
  fLastMouse = point;
  QK_Message message;
  QK_Layer* layer = fButtons && fPressLayer ? fPressLayer : LayerUnder(point);
  if (layer) layer->MouseMoved(in_layer(layer, point), fButtons, &message);
}

void QK_Wnd::MouseUp(QK_Point point, int32_t button, int32_t modifiers) {
  fLastMouse = point;
  fButtons &= ~button;
  QK_Message message;
  message.Set("modifiers", modifiers);
  QK_Layer* layer = fPressLayer;
  if (fButtons == 0) fPressLayer = nullptr;
  if (layer) layer->MouseUp(in_layer(layer, point), button, modifiers, &message);
}

void QK_Wnd::MouseWheel(float amount, QK_Point point, int32_t modifiers) {
  fLastMouse = point;
  QK_Message message;
  message.Set("wheelDistance", amount);
  QK_Layer* layer = fButtons && fPressLayer ? fPressLayer : LayerUnder(point);
  if (layer) layer->MouseWheel(amount, in_layer(layer, point), modifiers, &message);
}

void QK_Wnd::KeyDown(int32_t key, int32_t modifiers, int32_t extra) {
  if (!fLayers.empty()) fLayers.back()->KeyDown(key, modifiers, extra);
}

void QK_Wnd::KeyUp(int32_t key, int32_t modifiers, int32_t extra) {
  if (!fLayers.empty()) fLayers.back()->KeyUp(key, modifiers, extra);
}
