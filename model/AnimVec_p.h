#pragma once
// AnimVecN - the vector kinds' shared half: split dimensions, with which each component is keyed
// on its own as a separate AnimVal. While split, the dimension channels are the authority; the
// vector's own keys are brought up to date by SyncSplitDimensionsBack.

#include "model/AnimVal.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"

#include <memory>

template <class Traits>
class AnimVecN : public AnimTyped<Traits> {
  using Base = AnimTyped<Traits>;

 public:
  using V = typename Traits::Value;
  static constexpr int kDims = Traits::kComps;

  AnimVecN() = default;
  AnimVecN(const AnimVecN& other) : Base(other) { CopySplit(other); }
  AnimVecN& operator=(const AnimVecN& other) {
    if (this != &other) {
      Base::operator=(other);
      for (auto& d : fDimChannels) d.reset();
      CopySplit(other);
    }
    return *this;
  }

  V GetValue(int32_t frame) const { return this->ValueAt(frame); }

  // On the innermost active channel.
  bool AreDimensionsSplit() const { return Vin()->fDimensionsSplit; }
  // Dimension n (0 x, 1 y, 2 z) while split, else null.
  AnimVal* DimensionChannel(int32_t n) const {
    const AnimVecN* ch = Vin();
    return ch->fDimensionsSplit && n >= 0 && n < kDims ? ch->fDimChannels[n].get() : nullptr;
  }
  void SplitDimensions(bool split);
  void SyncSplitDimensionsBack();

  int32_t Duration() override;
  void Mute(bool on) override;

  AnimChannel* SplitDimension(int32_t d) const override { return SplitOK() ? fDimChannels[d].get() : nullptr; }
  int32_t SplitDimensionCount() const override { return SplitOK() ? kDims : 0; }
  void SyncSplitBack() override { SyncSplitDimensionsBack(); }

  bool fDimensionsSplit = false;
  std::unique_ptr<AnimVal> fDimChannels[kDims];

 protected:
  const AnimVecN* Vin() const { return static_cast<const AnimVecN*>(this->Innermost()); }
  AnimVecN* Vin() { return static_cast<AnimVecN*>(this->Innermost()); }
  // Split and every dimension channel present: a split channel without them uses its own keys.
  bool SplitOK() const {
    if (!fDimensionsSplit) return false;
    for (const auto& d : fDimChannels)
      if (!d) return false;
    return true;
  }
  void CopySplit(const AnimVecN& other) {
    fDimensionsSplit = other.fDimensionsSplit;
    for (int d = 0; d < kDims; ++d)
      if (other.fDimensionsSplit && other.fDimChannels[d])
        fDimChannels[d].reset(static_cast<AnimVal*>(other.fDimChannels[d]->Duplicate()));
  }

  bool SetSplitValue(int32_t frame, const V& v) override {
    if (!SplitOK()) return false;
    for (int d = 0; d < kDims; ++d) {
      const float c = Traits::Get(v, d);
      // A dimension that changes by less than 0.001 takes no key.
      if (!(std::fabs(c - fDimChannels[d]->value) < 0.001f)) fDimChannels[d]->SetValue(frame, c);
    }
    return true;
  }
  bool SetSplitCurFrame(int32_t frame) override {
    if (!SplitOK()) return false;
    this->fCurFrame = frame;
    for (int d = 0; d < kDims; ++d) {
      fDimChannels[d]->SetCurFrame(frame);
      Traits::Put(this->value, d, fDimChannels[d]->value);
    }
    return true;
  }
  bool SplitValueAt(int32_t frame, V& out) const override {
    if (!SplitOK()) return false;
    for (int d = 0; d < kDims; ++d) Traits::Put(out, d, fDimChannels[d]->GetValue(frame));
    return true;
  }
  void WriteSplitJSON(KivoDocWriter& writer, bool withActions) override;
  void ReadSplitJSON(KivoDocReader& reader, bool withActions) override;
};

template <class Traits>
void AnimVecN<Traits>::SplitDimensions(bool split) {
  AnimVecN* ch = Vin();
  if (ch->fDimensionsSplit == split) return;
  if (!split) ch->SyncSplitDimensionsBack();
  ch->fDimensionsSplit = split;
  for (auto& d : ch->fDimChannels) {
    if (!split)
      d.reset();
    else if (!d)
      d = std::make_unique<AnimVal>();
  }
  if (!split) return;
  for (auto& d : ch->fDimChannels) d->Mute(ch->fMuted);
  for (int32_t i = 0; i < ch->fKeyCount; ++i)
    for (int d = 0; d < kDims; ++d) {
      ch->fDimChannels[d]->SetValue(ch->fWhen[i], Traits::Get(ch->fValues[i], d));
      ch->fDimChannels[d]->SetKeyInterp(ch->fWhen[i], ch->fInterp[i]);
    }
}

template <class Traits>
void AnimVecN<Traits>::SyncSplitDimensionsBack() {
  AnimVecN* ch = Vin();
  if (!ch->SplitOK()) return;
  // Lowered while the vector's own keys are rebuilt, so the writes below reach them.
  ch->fDimensionsSplit = false;
  ch->Clear(0);
  for (int d = kDims - 1; d >= 0; --d) {
    const AnimVal* dim = ch->fDimChannels[d].get();
    for (int32_t j = 0; j < dim->fKeyCount; ++j) {
      const int32_t f = dim->fWhen[j];
      V v{};
      for (int c = 0; c < kDims; ++c)
        Traits::Put(v, c, c == d ? dim->fValues[j] : ch->fDimChannels[c]->GetValue(f));
      const bool remember = d != kDims - 1 && ch->HasKey(f) && ch->IsKeySelected(f);
      ch->SetValue(f, v);
      ch->SetKeyInterp(f, dim->fInterp[j]);
      if (remember) ch->SetKeySelected(f, true);
    }
  }
  bool allMuted = true;
  for (const auto& d : ch->fDimChannels) allMuted = allMuted && d->IsMuted();
  ch->fMuted = allMuted;
  ch->fDimensionsSplit = true;
}

template <class Traits>
int32_t AnimVecN<Traits>::Duration() {
  if (this->fActiveAction) return this->fActiveAction->Duration();
  if (SplitOK()) {
    int32_t longest = fDimChannels[0]->Duration();
    for (int d = 1; d < kDims; ++d) longest = std::max(longest, fDimChannels[d]->Duration());
    return longest;
  }
  return AnimChannel::Duration();
}

template <class Traits>
void AnimVecN<Traits>::Mute(bool on) {
  if (AreDimensionsSplit() && Vin()->SplitOK()) {
    for (auto& d : Vin()->fDimChannels) d->Mute(on);
    SyncSplitDimensionsBack();
    return;
  }
  AnimChannel::Mute(on);
}

template <class Traits>
void AnimVecN<Traits>::WriteSplitJSON(KivoDocWriter& writer, bool withActions) {
  if (!SplitOK()) return;
  writer.WriteArray("split", [&](KivoDocWriter& w) {
    for (auto& d : fDimChannels) d->WriteJSON(w, withActions, false);
  });
}

template <class Traits>
void AnimVecN<Traits>::ReadSplitJSON(KivoDocReader& reader, bool withActions) {
  fDimensionsSplit = false;
  for (auto& d : fDimChannels) d.reset();
  reader.ReadArray("split", false, [&](uint32_t i) {
    // Elements beyond the kind's dimensions are ignored.
    if (i >= static_cast<uint32_t>(kDims)) return;
    SplitDimensions(true);
    reader.ReadCurrentObject(false, [&] { fDimChannels[i]->ReadJSON(reader, withActions, false); });
  });
}
