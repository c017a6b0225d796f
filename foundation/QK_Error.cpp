#include "foundation/QK_Error.h"

#include "foundation/QK_String.h"

QK_Error::QK_Error(int32_t c, const QK_String& msg, const char* dom)
    : code(c), domain(new QK_String(dom)), message(new QK_String(msg)), inner(nullptr) {}

QK_Error::QK_Error(int32_t c, const char* msg, const char* dom)
    : code(c), domain(new QK_String(dom)), message(new QK_String(msg)), inner(nullptr) {}

QK_Error::~QK_Error() {
  delete inner;
  delete message;
  delete domain;
}

const char* QK_Error::Domain() const { return domain->Buffer(); }
const char* QK_Error::Message() const { return message->Buffer(); }

bool QK_MakeError(QK_Error** error, int32_t code, const char* message, const char* domain) {
  if (error) *error = new QK_Error(code, message, domain);
  return false;
}

void QK_DeleteError(QK_Error** holder) {
  if (!holder) return;
  delete *holder;
  *holder = nullptr;
}
