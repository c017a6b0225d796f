#include "base/BDependentProvider.h"

#include <algorithm>

namespace {

using List = std::vector<BDependentProvider*>;

void add_unique(std::unique_ptr<List>& list, BDependentProvider* node) {
  if (!list) {
    list = std::make_unique<List>();
    list->reserve(8);
  }
  if (std::find(list->begin(), list->end(), node) == list->end())
    list->push_back(node);
}

void remove_first(List* list, const BDependentProvider* node) {
  if (!list)
    return;
  auto it = std::find(list->begin(), list->end(), node);
  if (it != list->end())
    list->erase(it);
}

bool contains(const List* list, const BDependentProvider* node) {
  return list && std::find(list->begin(), list->end(), node) != list->end();
}

}  // namespace

BDependentProvider::~BDependentProvider() {
  // Dependents from the last to the first; each may unlink itself (or others) meanwhile.
  if (fDependents) {
    size_t pos = fDependents->size();
    while (!fDependents->empty()) {
      pos = std::min(pos, fDependents->size());
      if (pos < 1)
        break;
      BDependentProvider* dependent = (*fDependents)[pos - 1];
      --pos;
      if (dependent)
        dependent->ProviderDeleted(this);
    }
    fDependents.reset();
  }
  if (fProviders) {
    size_t pos = fProviders->size();
    while (!fProviders->empty()) {
      pos = std::min(pos, fProviders->size());
      if (pos < 1)
        break;
      BDependentProvider* provider = (*fProviders)[pos - 1];
      --pos;
      if (provider)
        provider->RemoveDependent(this);
    }
    fProviders.reset();
  }
}

void BDependentProvider::ProviderDeleted(BDependentProvider* provider) {
  if (provider)
    remove_first(fProviders.get(), provider);
}

void BDependentProvider::RemoveDependent(BDependentProvider* dependent) {
  RemoveDependentLink(dependent);
}

void BDependentProvider::ProviderChanged(BDependentProvider*, Message*) {}

void BDependentProvider::AddDependent(BDependentProvider* dependent) {
  if (!dependent)
    return;
  add_unique(fDependents, dependent);
  add_unique(dependent->fProviders, this);
}

void BDependentProvider::AddProvider(BDependentProvider* provider) {
  if (provider)
    add_unique(fProviders, provider);
}

void BDependentProvider::RemoveDependentLink(BDependentProvider* dependent) {
  if (!dependent)
    return;
  remove_first(fDependents.get(), dependent);
  remove_first(dependent->fProviders.get(), this);
}

void BDependentProvider::RemoveProvider(BDependentProvider* provider) {
  remove_first(fProviders.get(), provider);
}

void BDependentProvider::NotifyDependents(Message* message) {
  if (!fDependents || fDependents->empty())
    return;
  // A snapshot, so that a dependent that unlinks itself does not make the walk skip the one
  // that moves into its place; one that was unlinked meanwhile is not told.
  const List snapshot = *fDependents;
  for (BDependentProvider* dependent : snapshot) {
    if (dependent && fDependents && contains(fDependents.get(), dependent))
      dependent->ProviderChanged(this, message);
  }
}

BDependentProvider* BDependentProvider::DependentAt(int32_t index) const {
  if (index < 0 || index >= CountDependents())
    return nullptr;
  return (*fDependents)[static_cast<size_t>(index)];
}

BDependentProvider* BDependentProvider::ProviderAt(int32_t index) const {
  if (index < 0 || index >= CountProviders())
    return nullptr;
  return (*fProviders)[static_cast<size_t>(index)];
}

bool BDependentProvider::HasDependent(const BDependentProvider* node) const {
  return contains(fDependents.get(), node);
}

bool BDependentProvider::HasProvider(const BDependentProvider* node) const {
  return contains(fProviders.get(), node);
}
