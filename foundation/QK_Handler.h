#pragma once
// QK_Handler: the base of everything that receives messages (views, layers, windows, the
// application). The toolkit adds drag and drop and the message chain to it; the foundation's
// notification centre and directory watcher only store handlers and call SendMessage.

#include "foundation/QK_Object.h"

#include <cstdint>

class QK_Message;

class QK_Handler : public QK_Object {
public:
  QK_Handler() = default;
  QK_Handler(const QK_Handler& other) : QK_Object(other) {}
  // Copies nothing of the object part and forgets the description, so it is built afresh.
  QK_Handler& operator=(const QK_Handler& other);
  ~QK_Handler() override = default;

  // Passes the message to HandleMessage, synchronously. The message stays the caller's.
  virtual void SendMessage(QK_Message* message);
  // Builds a message with the code and passes it to the message form.
  virtual void SendMessage(int32_t what);
  // What a handler does with a message; the base ignores it.
  virtual void HandleMessage(QK_Message* message);

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;
};
