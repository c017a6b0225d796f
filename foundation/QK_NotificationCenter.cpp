#include "foundation/QK_NotificationCenter.h"

#include "foundation/QK_MainThread.h"
#include "foundation/QK_Handler.h"
#include "foundation/QK_Message.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Completion of one delivery that a worker waits for.
struct Delivery {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
};

} // namespace

QK_NotificationCenter* QK_NotificationCenter::Shared() {
  static QK_NotificationCenter* gCenter = new QK_NotificationCenter;
  return gCenter;
}

void QK_NotificationCenter::AddHandler(QK_Handler* handler, int32_t code) {
  if (!handler)
    return;
  QK_LockHolder hold(fLock);
  auto it = std::find_if(fRegistry.begin(), fRegistry.end(),
                         [&](const auto& entry) { return entry.first == code; });
  if (it == fRegistry.end()) {
    fRegistry.emplace_back(code, std::vector<QK_Handler*>());
    it = fRegistry.end() - 1;
  }
  if (std::find(it->second.begin(), it->second.end(), handler) == it->second.end())
    it->second.push_back(handler);
}

void QK_NotificationCenter::RemoveHandler(QK_Handler* handler, const int32_t* code) {
  QK_LockHolder hold(fLock);
  for (auto& entry : fRegistry) {
    if (code && entry.first != *code)
      continue;
    auto& list = entry.second;
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
  }
}

bool QK_NotificationCenter::IsRegistered(QK_Handler* handler, int32_t code) const {
  QK_LockHolder hold(fLock);
  for (const auto& entry : fRegistry)
    if (entry.first == code)
      return std::find(entry.second.begin(), entry.second.end(), handler) != entry.second.end();
  return false;
}

void QK_NotificationCenter::Post(QK_Message* message) {
  if (message)
    Deliver(message->fWhat, message);
}

void QK_NotificationCenter::PostId(int32_t code) {
  Deliver(code, nullptr);
}

void QK_NotificationCenter::Deliver(int32_t code, QK_Message* message) {
  std::vector<QK_Handler*> snapshot;
  {
    QK_LockHolder hold(fLock);
    auto it = std::find_if(fRegistry.begin(), fRegistry.end(),
                           [&](const auto& entry) { return entry.first == code; });
    if (it == fRegistry.end())
      return;
    snapshot = it->second;
  }
  if (!QK_IsMainThread()) {
    DeliverFromWorker(snapshot, code, message);
    return;
  }
  // Each handler is looked up again before its turn, so one that an earlier delivery removed is
  // not called.
  for (QK_Handler* handler : snapshot) {
    if (!IsRegistered(handler, code))
      continue;
    if (message)
      handler->SendMessage(message);
    else
      handler->SendMessage(code);
  }
}

void QK_NotificationCenter::DeliverFromWorker(const std::vector<QK_Handler*>& handlers,
                                              int32_t code, QK_Message* message) {
  if (!gMainWnd)
    return;
  // One task for all the copies and one wait for it: a wait per handler would add up while the
  // main thread is not pumping (it may be joining this very worker). The message is copied now:
  // after the wait the caller's message may be gone.
  std::shared_ptr<QK_Message> original(message ? new QK_Message(*message) : new QK_Message(code));
  auto delivery = std::make_shared<Delivery>();
  QK_PostToMainThread([this, handlers, code, original, delivery] {
    for (QK_Handler* handler : handlers) {
      // The handler may have gone while the task waited in the queue or during an earlier copy.
      if (!IsRegistered(handler, code))
        continue;
      QK_Message copy(*original);
      copy.SetPtr("handler", static_cast<const void*>(handler));
      handler->SendMessage(&copy);
    }
    std::lock_guard<std::mutex> hold(delivery->lock);
    delivery->finished = true;
    delivery->done.notify_all();
  });
  // Waiting without limit would deadlock a worker whose main thread waits for it; after the
  // limit the copies are still delivered, only no longer waited for.
  std::unique_lock<std::mutex> hold(delivery->lock);
  delivery->done.wait_for(hold, std::chrono::milliseconds(kSendWaitMs),
                          [&] { return delivery->finished; });
}
