#include "base/BSubject.h"

#include <algorithm>

void BObserver::Update(BSubject*, int64_t, int64_t) {}

bool BSubject::Attach(BObserver* observer) {
  try {
    fObservers.push_back(observer);
  } catch (...) {
    return false;
  }
  return true;
}

bool BSubject::Detach(BObserver* observer) {
  auto it = std::find(fObservers.begin(), fObservers.end(), observer);
  if (it == fObservers.end())
    return false;
  fObservers.erase(it);
  return true;
}

void BSubject::Notify(int64_t event, int64_t data) {
  try {
    // The count is read again before each call: observers may attach or detach meanwhile.
    for (size_t i = 0; i < fObservers.size(); ++i)
      if (BObserver* o = fObservers[i])
        o->Update(this, event, data);
  } catch (...) {
  }
}
