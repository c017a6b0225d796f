#pragma once

#include <cstdint>

class QK_ArrayList;
class QK_Message;
class QK_Object;
class QK_String;

// Key-value observing. An observer's callback receives the observed object, the key, the context
// given at registration and a change message that belongs to the notifier and lives only for
// the call.
typedef void (*QK_ObserverCallback)(QK_Object* object, const char* key, void* context,
                                    QK_Message* change);

enum : int32_t {
  QKObserveNew = 1,      // passed by every registration; the new value is always sent
  QKObserveOld = 2,      // change notifications also carry the old value
  QKObserveInitial = 4,  // AddObserver notifies at once with the current value
  QKObservePrior = 8,    // also notified by WillChangeValueForKey
};

enum : int32_t { QKChangeKindValue = 1, QKChangeKindDestroyed = 5 };

extern const char* const QKKeyValueChangeKindKey;
extern const char* const QKKeyValueChangeNewKey;
extern const char* const QKKeyValueChangeOldKey;
extern const char* const QKKeyValueChangeNotificationIsPriorKey;

// One registration, owned by the observed object.
struct QK_ObserverRecord;

// True when `name` is not null and equals `own` byte for byte. The building block of every
// IsKindOf of the class library.
bool QK_IsName(const char* name, const char* own);

// The root of the main program's class library: class name, kind test by name, a description
// for diagnostics and key-value observing.
//
// Copying: a copy starts with no description and no observers; assignment copies nothing of this
// part (the target keeps its observers and description).
class QK_Object {
 public:
  QK_Object() = default;
  QK_Object(const QK_Object&) {}
  QK_Object& operator=(const QK_Object&) { return *this; }
  // Deletes the description, then tells every observer (kind 5) that the object goes away.
  virtual ~QK_Object();

  // The class's own name as static text; subclasses that do not override answer their parent's.
  virtual const char* ClassName() const;
  // True when `name` is the name of the object's class or of one of its ancestors; null is never
  // a kind.
  virtual bool IsKindOf(const char* name) const;
  // "%s (%p)" of the class name and the address, built on the first call. The text stays valid
  // until the next call on the object or its destruction.
  virtual const char* Description() const;
  // Publishing side of key-value observing: the keys that may be observed, and new messages
  // (owned by the caller, null for no value) with one entry named after the key.
  virtual bool CanObserveKey(const char* key) const;
  virtual QK_Message* ValueForKey(const char* key) const;
  virtual QK_Message* OldValueForKey(const char* key) const;

  // Registers `callback` for `key` when CanObserveKey accepts it. Creates the observer list even
  // when nothing is registered.
  void AddObserver(QK_ObserverCallback callback, int32_t options, const char* key, void* context);
  // Removes every registration of `callback` with this key (any key when null) and this context
  // (any context when null).
  void RemoveObserver(QK_ObserverCallback callback, const char* key, void* context);
  // Announce a change of `key`: prior notification before, change notification after.
  void WillChangeValueForKey(const char* key);
  void DidChangeValueForKey(const char* key);
  bool HasObserversForKey(const char* key) const;
  // Deletes every registration; the (empty) list stays.
  void RemoveAllObservers();

 protected:
  // Replaces the cached description by `text` and returns the cached copy; used by the classes
  // that rebuild their description on every call.
  const char* StoreDescription(const char* text) const;
  // Deletes the cached description so the next Description builds it afresh.
  void ForgetDescription();

 private:
  mutable QK_String* fDescription = nullptr;
  QK_ArrayList* fObservers = nullptr;
};
