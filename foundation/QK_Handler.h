#pragma once
// QK_Handler: the base of everything that receives messages (views, layers, windows, the
// application). The toolkit adds drag and drop and the message chain to it; the foundation's
// notification centre and directory watcher only store handlers and call SendMessage.

#include "foundation/QK_Object.h"

#include <cstdint>

class QK_Message;
struct QK_DragData;
class QK_Point;

class QK_Handler : public QK_Object {
public:
  // Every handler is in the registry of live handlers from construction to destruction.
  QK_Handler();
  QK_Handler(const QK_Handler& other);
  // Forgets the description, so it is built afresh, and copies nativeKind.
  QK_Handler& operator=(const QK_Handler& other);
  ~QK_Handler() override;

  // Passes the message to HandleMessage, synchronously. The message stays the caller's.
  virtual void SendMessage(QK_Message* message);
  // Builds a message with the code and passes it to the message form.
  virtual void SendMessage(int32_t what);
  // What a handler does with a message; the base ignores it.
  virtual void HandleMessage(QK_Message* message);

  // Drag and drop. Points are in the window's client coordinates; the drag data is the window's
  // current record, never freed by a handler. Operations: 0 none, 1 link, 2 copy, 4 move.
  // Drag source: true, with the data filled, to start a drag.
  virtual bool BeginDrag(QK_Point point, int32_t modifiers, QK_DragData* data);
  virtual void DragMoved(QK_Point point, QK_DragData* data, int32_t modifiers);
  virtual void DragEnded(QK_Point point, QK_DragData* data, int32_t operation);
  // Drop target: the operation offered for the data at the point; 0 refuses.
  virtual int32_t DragOver(QK_DragData* data, QK_Point point, int32_t modifiers);
  virtual bool AcceptsDrop(QK_DragData* data, QK_Point point, int32_t modifiers);
  virtual bool Drop(QK_DragData* data, QK_Point point, int32_t modifiers);

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

  // Kind of native window whose user data points at this handler: 0 none, 1 a top-level window,
  // 2 a view that may own a native child window (3 reads as 2).
  int32_t nativeKind = 0;
};

// The handler at the address when it is alive and IsKindOf(kind) (any kind when kind is null);
// null otherwise. Addresses travel in messages as "%lld" text; this is the only way back.
// Thread-safe.
QK_Handler* QK_FindLiveHandler(const void* address, const char* kind);
