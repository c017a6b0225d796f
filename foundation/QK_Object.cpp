#include "foundation/QK_Object.h"

#include "foundation/QK_ArrayList.h"
#include "foundation/QK_String.h"
#include "foundation/QK_Message.h"

#include <cstdio>
#include <cstring>
#include <vector>

const char* const QKKeyValueChangeKindKey = "QKKeyValueChangeKindKey";
const char* const QKKeyValueChangeNewKey = "QKKeyValueChangeNewKey";
const char* const QKKeyValueChangeOldKey = "QKKeyValueChangeOldKey";
const char* const QKKeyValueChangeNotificationIsPriorKey = "QKKeyValueChangeNotificationIsPriorKey";

struct QK_ObserverRecord {
  QK_ObserverCallback callback;
  int32_t options;
  QK_String key;
  void* context;
};

bool QK_IsName(const char* name, const char* own) {
  return name != nullptr && std::strcmp(name, own) == 0;
}

QK_Object::~QK_Object() {
  delete fDescription;
  fDescription = nullptr;
  if (!fObservers) return;

  // The records as they stand now: a callback may remove itself or others, and each record still
  // present when its turn comes is told exactly once.
  QK_Message message;
  message.Set(QKKeyValueChangeKindKey, "5");
  const std::vector<void*> records(fObservers->Items(), fObservers->Items() + fObservers->Count());
  for (void* item : records) {
    if (fObservers->IndexOf(item) < 0) continue;  // removed by an earlier callback
    auto* record = static_cast<QK_ObserverRecord*>(item);
    record->callback(this, record->key.Buffer(), record->context, &message);
  }
  RemoveAllObservers();
  delete fObservers;
  fObservers = nullptr;
}

const char* QK_Object::ClassName() const { return "QK_Object"; }

bool QK_Object::IsKindOf(const char* name) const { return QK_IsName(name, "QK_Object"); }

const char* QK_Object::Description() const {
  if (!fDescription) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%p)", ClassName(), static_cast<const void*>(this));
    fDescription = new QK_String(text);
  }
  return fDescription->Buffer();
}

const char* QK_Object::StoreDescription(const char* text) const {
  if (!fDescription) {
    // Room for the usual rebuilt texts, so that later calls keep returning the same storage.
    fDescription = new QK_String;
    fDescription->Reserve(127);
  }
  fDescription->Set(text);
  return fDescription->Buffer();
}

void QK_Object::ForgetDescription() {
  delete fDescription;
  fDescription = nullptr;
}

bool QK_Object::CanObserveKey(const char*) const { return false; }
QK_Message* QK_Object::ValueForKey(const char*) const { return nullptr; }
QK_Message* QK_Object::OldValueForKey(const char*) const { return nullptr; }

// ================================================================================================
// Key-value observing
// ================================================================================================

void QK_Object::AddObserver(QK_ObserverCallback callback, int32_t options, const char* key,
                            void* context) {
  if (!fObservers) fObservers = new QK_ArrayList;
  if (!callback || !key || !CanObserveKey(key)) return;
  fObservers->Add(new QK_ObserverRecord{callback, options, QK_String(key), context});

  if (!(options & QKObserveInitial)) return;
  QK_Message* value = ValueForKey(key);
  if (!value) return;
  const int32_t index = value->IndexOfKey(key);
  if (index >= 0) {
    value->SetKeyName(index, QKKeyValueChangeNewKey);
    value->Set(QKKeyValueChangeNotificationIsPriorKey, "TRUE");
    value->Set(QKKeyValueChangeKindKey, "1");
    callback(this, key, context, value);
  }
  delete value;
}

void QK_Object::RemoveObserver(QK_ObserverCallback callback, const char* key, void* context) {
  if (!fObservers) return;
  int32_t i = 0;
  while (i < fObservers->Count()) {
    auto* record = static_cast<QK_ObserverRecord*>(fObservers->Item(i));
    const bool match = record->callback == callback &&
                       (key == nullptr || record->key.Equals(key)) &&
                       (context == nullptr || record->context == context);
    if (match) {
      fObservers->RemoveAt(i);
      delete record;
    } else {
      ++i;
    }
  }
}

void QK_Object::WillChangeValueForKey(const char* key) {
  if (!key || !fObservers) return;
  QK_Message* value = ValueForKey(key);
  if (!value) return;
  bool prepared = false;
  // The records as they stand now; one that an earlier callback removed is skipped, and removing
  // a record never makes the walk miss the next one.
  const std::vector<void*> records(fObservers->Items(), fObservers->Items() + fObservers->Count());
  for (void* item : records) {
    if (fObservers->IndexOf(item) < 0) continue;
    auto* record = static_cast<QK_ObserverRecord*>(item);
    if (!(record->options & QKObservePrior) || !record->key.Equals(key)) continue;
    if (!prepared) {
      const int32_t index = value->IndexOfKey(key);
      if (index < 0) continue;
      value->SetKeyName(index, QKKeyValueChangeOldKey);
      value->Set(QKKeyValueChangeNotificationIsPriorKey, "TRUE");
      value->Set(QKKeyValueChangeKindKey, "1");
      prepared = true;
    }
    record->callback(this, key, record->context, value);
  }
  delete value;
}

void QK_Object::DidChangeValueForKey(const char* key) {
  if (!key || !fObservers) return;
  QK_Message* value = ValueForKey(key);
  if (!value) return;
  QK_Message change;
  change.Set(QKKeyValueChangeKindKey, "1");
  change.SetMessage(QKKeyValueChangeNewKey, value);
  const std::vector<void*> records(fObservers->Items(), fObservers->Items() + fObservers->Count());
  for (void* item : records) {
    if (fObservers->IndexOf(item) < 0) continue;  // removed by an earlier callback
    auto* record = static_cast<QK_ObserverRecord*>(item);
    if (!record->key.Equals(key)) continue;
    // The old value goes only to the observers that asked for it.
    QK_Message* old = (record->options & QKObserveOld) ? OldValueForKey(key) : nullptr;
    if (old)
      change.SetMessage(QKKeyValueChangeOldKey, old);
    else
      change.Remove(QKKeyValueChangeOldKey);
    record->callback(this, key, record->context, &change);
  }
}

bool QK_Object::HasObserversForKey(const char* key) const {
  if (!key || !fObservers) return false;
  for (int32_t i = 0; i < fObservers->Count(); ++i)
    if (static_cast<QK_ObserverRecord*>(fObservers->Item(i))->key.Equals(key)) return true;
  return false;
}

void QK_Object::RemoveAllObservers() {
  if (!fObservers) return;
  for (int32_t i = 0; i < fObservers->Count(); ++i)
    delete static_cast<QK_ObserverRecord*>(fObservers->Item(i));
  fObservers->RemoveAll();
}
