// BDependentProvider - a node of the engine's dependency graph. When B depends on A, A lists B
// among its dependents and B lists A among its providers; both sides are unlinked when either
// end is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class BDependentProvider {
public:
  // What a provider tells its dependents; subsystems derive their own kinds.
  class Message {
  public:
    virtual ~Message() = default;
  };

  BDependentProvider() = default;
  // Tells every dependent (last first) that this node goes away, then leaves every provider.
  virtual ~BDependentProvider();
  BDependentProvider(const BDependentProvider&) = delete;
  BDependentProvider& operator=(const BDependentProvider&) = delete;

  // A provider of this node is going away. Overrides drop their own references, then call this.
  virtual void ProviderDeleted(BDependentProvider* provider);
  // Unlinks a dependent on both sides.
  virtual void RemoveDependent(BDependentProvider* dependent);
  // A provider changed; the base does nothing.
  virtual void ProviderChanged(BDependentProvider* provider, Message* message);

  // Links both sides; a link is recorded once.
  void AddDependent(BDependentProvider* dependent);
  // Records the provider side only.
  void AddProvider(BDependentProvider* provider);
  void RemoveDependentLink(BDependentProvider* dependent);
  void RemoveProvider(BDependentProvider* provider);
  // Calls ProviderChanged on every dependent listed when the walk starts and still listed when
  // its turn comes; dependents added during the walk hear of the next change.
  void NotifyDependents(Message* message);

  int32_t CountDependents() const { return fDependents ? static_cast<int32_t>(fDependents->size()) : 0; }
  int32_t CountProviders() const { return fProviders ? static_cast<int32_t>(fProviders->size()) : 0; }
  // 0-based; null outside the list.
  BDependentProvider* DependentAt(int32_t index) const;
  BDependentProvider* ProviderAt(int32_t index) const;
  bool HasDependent(const BDependentProvider* node) const;
  bool HasProvider(const BDependentProvider* node) const;

  int32_t Flags() const { return fFlags; }
  void SetFlags(int32_t flags) { fFlags = flags; }

protected:
  using List = std::vector<BDependentProvider*>;
  std::unique_ptr<List> fDependents;
  std::unique_ptr<List> fProviders;
  int32_t fFlags = 0;
};
