#pragma once
// QK_Error - the error object that document-level operations hand back through a QK_Error**
// out-parameter (documents, the JSON reader, the project container, zip access, media plug-ins).

#include <cstdint>

class QK_String;

class QK_Error {
 public:
  // Copies the message and the domain text. inner starts null.
  QK_Error(int32_t code, const QK_String& message, const char* domain);
  QK_Error(int32_t code, const char* message, const char* domain);
  // Deletes the inner chain first, then the message and the domain.
  ~QK_Error();

  QK_Error(const QK_Error&) = delete;
  QK_Error& operator=(const QK_Error&) = delete;

  // The domain and message as NUL-terminated text (never null).
  const char* Domain() const;
  const char* Message() const;

  int32_t code;
  QK_String* domain;   // owned
  QK_String* message;  // owned
  QK_Error* inner;     // owned, optional underlying error
};

// Stores a new error in *error when error is not null (the one place every failure is made);
// always returns false so callers can write `return QK_MakeError(error, ...);`.
bool QK_MakeError(QK_Error** error, int32_t code, const char* message, const char* domain);

// Deletes the error that *holder points to, when there is one, and nulls the holder.
void QK_DeleteError(QK_Error** holder);
