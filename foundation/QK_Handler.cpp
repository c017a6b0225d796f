#include "foundation/QK_Handler.h"

#include "foundation/QK_Message.h"

QK_Handler& QK_Handler::operator=(const QK_Handler& other) {
  if (this != &other) {
    QK_Object::operator=(other);
    ForgetDescription();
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

const char* QK_Handler::ClassName() const {
  return "QK_Handler";
}

bool QK_Handler::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Handler") || QK_Object::IsKindOf(name);
}
