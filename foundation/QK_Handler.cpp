#include "foundation/QK_Handler.h"

#include "foundation/QK_Message.h"
#include "foundation/QK_Point.h"

#include <mutex>
#include <unordered_set>

namespace {

// The registry of live handlers. Leaked on purpose: handlers of static storage may outlive it.
struct LiveHandlers {
  std::mutex mutex;
  std::unordered_set<const QK_Handler*> set;
};

LiveHandlers& live_handlers() {
  static auto* registry = new LiveHandlers;
  return *registry;
}

void register_handler(const QK_Handler* handler) {
  LiveHandlers& live = live_handlers();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.set.insert(handler);
}

}  // namespace

QK_Handler* QK_FindLiveHandler(const void* address, const char* kind) {
  if (!address) return nullptr;
  LiveHandlers& live = live_handlers();
  std::lock_guard<std::mutex> lock(live.mutex);
  auto it = live.set.find(static_cast<const QK_Handler*>(address));
  if (it == live.set.end()) return nullptr;
  auto* handler = const_cast<QK_Handler*>(*it);
  if (kind && !handler->IsKindOf(kind)) return nullptr;
  return handler;
}

QK_Handler::QK_Handler() { register_handler(this); }

QK_Handler::QK_Handler(const QK_Handler& other) : QK_Object(other), nativeKind(other.nativeKind) {
  register_handler(this);
}

QK_Handler::~QK_Handler() {
  LiveHandlers& live = live_handlers();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.set.erase(this);
}

QK_Handler& QK_Handler::operator=(const QK_Handler& other) {
  if (this != &other) {
    QK_Object::operator=(other);
    ForgetDescription();
    nativeKind = other.nativeKind;
  }
  return *this;
}

void QK_Handler::SendMessage(QK_Message* message) {
  HandleMessage(message);
}

void QK_Handler::SendMessage(int32_t what) {
  QK_Message message(what);
  SendMessage(&message);
}

void QK_Handler::HandleMessage(QK_Message*) {}

bool QK_Handler::BeginDrag(QK_Point, int32_t, QK_DragData*) { return false; }
void QK_Handler::DragMoved(QK_Point, QK_DragData*, int32_t) {}
void QK_Handler::DragEnded(QK_Point, QK_DragData*, int32_t) {}
int32_t QK_Handler::DragOver(QK_DragData*, QK_Point, int32_t) { return 0; }
bool QK_Handler::AcceptsDrop(QK_DragData*, QK_Point, int32_t) { return false; }
bool QK_Handler::Drop(QK_DragData*, QK_Point, int32_t) { return false; }

const char* QK_Handler::ClassName() const {
  return "QK_Handler";
}

bool QK_Handler::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Handler") || QK_Object::IsKindOf(name);
}
