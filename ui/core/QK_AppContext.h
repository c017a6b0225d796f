#pragma once
// What the toolkit asks of the application: the end of the message road. The application object
// implements it and installs itself once at start-up.

#include <mutex>

class QK_Message;

class QK_AppContext {
 public:
  virtual ~QK_AppContext() = default;
  // The last step of the road of an unhandled message. Called with Mutex() held when there is one.
  virtual void HandleMessage(QK_Message* message) = 0;
  // The application's mutex, or null when it has none.
  virtual std::recursive_mutex* Mutex() { return nullptr; }
};

// The installed application, or null. Not owned.
QK_AppContext* QK_GetAppContext();
// Installs the application (null removes it); answers the one installed before.
QK_AppContext* QK_SetAppContext(QK_AppContext* context);
