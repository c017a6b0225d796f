#pragma once
// QK_NotificationCenter: the broadcast channel for framework messages. Handlers register for the
// message codes they care about; any code on any thread posts a message or a bare code, and every
// handler registered for it receives it on the main thread.

#include "foundation/QK_Locker.h"

#include <cstdint>
#include <utility>
#include <vector>

class QK_Handler;
class QK_Message;

class QK_NotificationCenter {
public:
  // How long a post from another thread waits for its deliveries before it goes on; they still
  // happen when the main thread next pumps its queue.
  static constexpr int32_t kSendWaitMs = 5000;

  // The process-wide centre, made on the first call.
  static QK_NotificationCenter* Shared();

  // Registers the handler for the code (once, however often it is added); null is ignored.
  void AddHandler(QK_Handler* handler, int32_t code);
  // Removes the handler from that code, or from every code when code is null.
  void RemoveHandler(QK_Handler* handler, const int32_t* code);
  // Delivers the message to every handler registered for its code. On the main thread the
  // handlers are called at once; from another thread each gets a copy through the main-thread
  // queue while the main window exists (else nothing is delivered): all copies are queued as one
  // task, and the post waits for it once (at most kSendWaitMs in all). A handler removed before
  // its turn is not called.
  void Post(QK_Message* message);
  // The same for a bare code.
  void PostId(int32_t code);

  // True when the handler is registered for the code.
  bool IsRegistered(QK_Handler* handler, int32_t code) const;

private:
  QK_NotificationCenter() = default;
  void Deliver(int32_t code, QK_Message* message);
  void DeliverFromWorker(const std::vector<QK_Handler*>& handlers, int32_t code,
                         QK_Message* message);

  mutable QK_Locker fLock;
  // Codes in order of first registration, each with its handlers in order of registration. A
  // code stays when its last handler goes.
  std::vector<std::pair<int32_t, std::vector<QK_Handler*>>> fRegistry;
};
