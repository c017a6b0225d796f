// BSubject and BObserver - a subject tells its attached observers of its events.
#pragma once

#include <cstdint>
#include <vector>

class BSubject;

class BObserver {
public:
  virtual ~BObserver() = default;
  // event and data mean what the subject says they mean.
  virtual void Update(BSubject* subject, int64_t event, int64_t data);
};

class BSubject {
public:
  virtual ~BSubject() = default;
  // Appends without a duplicate test: an observer attached twice hears every event twice.
  virtual bool Attach(BObserver* observer);
  // Removes the first occurrence; false when the observer is not attached.
  virtual bool Detach(BObserver* observer);
  // Tells every observer from the first. An observer that throws ends this notification; the
  // exception goes no further.
  virtual void Notify(int64_t event, int64_t data);

  int CountObservers() const { return static_cast<int>(fObservers.size()); }

private:
  std::vector<BObserver*> fObservers;
};
