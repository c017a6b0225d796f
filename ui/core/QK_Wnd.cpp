#include "ui/core/QK_Wnd.h"

#include "ui/core/QK_AppContext.h"
#include "ui/core/QK_Layer.h"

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
