#include "graphics/images/QK_CachedImageSet.h"

#include "graphics/images/QK_ImageFormats.h"
#include "graphics/pixels/QK_PixelOps.h"

#include "foundation/QK_Path.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex gSharedMutex;
QK_CachedImageSet* gShared = nullptr;

int32_t compare_folded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = uint8_t(std::tolower(uint8_t(*a)));
    const unsigned char y = uint8_t(std::tolower(uint8_t(*b)));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

}  // namespace

// ==== QK_CachedImage =============================================================================

QK_CachedImage::~QK_CachedImage() { FreePixels(); }

int32_t QK_CachedImage::Allocate(int32_t width, int32_t height, int32_t depth) {
  FreePixels();
  fNominalWidth = width;
  fNominalHeight = height;
  return QK_BaseImage::Allocate(width, height, depth);
}

void QK_CachedImage::FreePixels() {
  QK_CachedImage* source = nullptr;
  QK_CachedImageSet* set = nullptr;
  {
    QK_LockHolder hold(fLock);
    ReleaseBase();
    source = fSource;
    set = fSet;
    fSource = nullptr;
    fSet = nullptr;
    if (!source) fReferences = 0;
  }
  // The image's lock is released first: the set's lock always comes before it.
  if (source && set) set->ClientReleased(this, source);
}

void QK_CachedImage::ShareFrom(QK_CachedImage* held, QK_CachedImageSet* set) {
  QK_LockHolder holdSet(set->fLock);
  FreePixels();
  {
    QK_LockHolder hold(fLock);
    fSource = held;
    fSet = set;
    fPath = held->fPath;
    fPixels = held->fPixels;
    fBuffer = held->fBuffer;
    fNominalWidth = held->fNominalWidth;
    fNominalHeight = held->fNominalHeight;
  }
  ++held->fReferences;
}

void QK_CachedImage::Refresh() {
  QK_LockHolder hold(fLock);
  if (!fSource) return;
  fPixels = fSource->fPixels;
  fBuffer = fSource->fBuffer;
  fNominalWidth = fSource->fNominalWidth;
  fNominalHeight = fSource->fNominalHeight;
}

std::shared_ptr<uint8_t> QK_CachedImage::Snapshot(QK_PixelBuffer* out) {
  QK_LockHolder hold(fLock);
  *out = fBuffer;
  return fPixels;
}

// ==== QK_CachedImageSet ==========================================================================

QK_CachedImageSet::~QK_CachedImageSet() {
  QK_LockHolder hold(fLock);
  // Clients still out lose their link to the set; their blocks stay theirs.
  for (QK_CachedImage* client : fHandedOut) {
    QK_LockHolder holdClient(client->fLock);
    client->fSource = nullptr;
    client->fSet = nullptr;
  }
  fHandedOut.clear();
  fHeld.clear();
}

QK_CachedImageSet& QK_CachedImageSet::Shared() {
  std::lock_guard<std::mutex> hold(gSharedMutex);
  if (!gShared) gShared = new QK_CachedImageSet();
  return *gShared;
}

void QK_CachedImageSet::FreeShared() {
  std::lock_guard<std::mutex> hold(gSharedMutex);
  delete gShared;
  gShared = nullptr;
}

int32_t QK_CachedImageSet::CompareImages(const QK_CachedImage& a, const QK_CachedImage& b) {
  return compare_folded(a.fPath.Buffer(), b.fPath.Buffer());
}

QK_String QK_CachedImageSet::KeyOf(const char* path, int32_t layerId) {
  QK_String key(path);
  if (layerId >= 0 && (key.EndsWith("*") || QK_Path(path).MimeTypeOf().Equals("image/x-photoshop"))) {
    const int32_t star = key.Find("*");
    std::string cut = star >= 0 ? std::string(key.Buffer(), size_t(star)) : std::string(key.Buffer());
    cut += "*_" + std::to_string(layerId) + "_*";
    key = cut.c_str();
  }
  return key;
}

int64_t QK_CachedImageSet::BytesOf(const QK_CachedImage& image) {
  return int64_t(image.Width()) * image.Height() * 4;
}

int32_t QK_CachedImageSet::CountHeld() const {
  QK_LockHolder hold(fLock);
  return int32_t(fHeld.size());
}

int32_t QK_CachedImageSet::CountHandedOut() const {
  QK_LockHolder hold(fLock);
  return int32_t(fHandedOut.size());
}

void QK_CachedImageSet::SetKeepUnreferenced(bool keep) {
  QK_LockHolder hold(fLock);
  fKeep = keep;
}

void QK_CachedImageSet::AddClient(QK_CachedImage* client, QK_CachedImage* held) {
  client->ShareFrom(held, this);
  fHandedOut.push_back(client);
}

int32_t QK_CachedImageSet::LoadImage(const char* path, QK_CachedImage* client, int32_t maxSize,
                                     int32_t, int32_t layerId) {
  if (!path || !client) return kQK_ImageNoReaderOrWriter;
  QK_LockHolder hold(fLock);
  const QK_String key = KeyOf(path, layerId);
  client->FreePixels();
  auto found = std::lower_bound(fHeld.begin(), fHeld.end(), key,
                                [](const std::unique_ptr<QK_CachedImage>& image, const QK_String& k) {
                                  return compare_folded(image->fPath.Buffer(), k.Buffer()) < 0;
                                });
  if (found != fHeld.end() && compare_folded((*found)->fPath.Buffer(), key.Buffer()) == 0) {
    AddClient(client, found->get());
    return 0;
  }
  auto image = std::make_unique<QK_CachedImage>();
  const int32_t result = QK_LoadImage(path, image.get(), maxSize, true, layerId);
  if (result != 0) return result;
  image->fNominalWidth = image->Width();
  image->fNominalHeight = image->Height();
  image->fPath = key;
  QK_CachedImage* held = image.get();
  fHeld.insert(found, std::move(image));
  AddClient(client, held);
  fTotal += BytesOf(*held);
  Trim();
  return 0;
}

void QK_CachedImageSet::DeleteHeld(size_t index) {
  fTotal -= BytesOf(*fHeld[index]);
  fHeld.erase(fHeld.begin() + long(index));
}

void QK_CachedImageSet::ClientReleased(QK_CachedImage* client, QK_CachedImage* held) {
  QK_LockHolder hold(fLock);
  auto it = std::find(fHandedOut.rbegin(), fHandedOut.rend(), client);
  if (it != fHandedOut.rend()) fHandedOut.erase(std::next(it).base());
  for (size_t i = 0; i < fHeld.size(); ++i) {
    if (fHeld[i].get() != held) continue;
    if (--held->fReferences <= 0 && !fKeep) DeleteHeld(i);
    break;
  }
}

void QK_CachedImageSet::PurgeUnreferenced() {
  QK_LockHolder hold(fLock);
  for (size_t i = fHeld.size(); i-- > 0;)
    if (fHeld[i]->fReferences <= 0) DeleteHeld(i);
}

void QK_CachedImageSet::Trim() {
  if (fBudget >= fTotal) return;
  for (size_t i = 0; i < fHeld.size();) {
    if (fHeld[i]->fReferences <= 0) {
      DeleteHeld(i);
      if (fBudget >= fTotal) return;
    } else {
      ++i;
    }
  }
  if (fHeld.empty()) return;
  const int64_t allowance = (fBudget * 3 / 4) / int64_t(fHeld.size());
  for (const std::unique_ptr<QK_CachedImage>& image : fHeld) {
    if (BytesOf(*image) <= allowance) continue;
    const int32_t W = image->fNominalWidth, H = image->fNominalHeight;
    int32_t f = 1, w = W, h = H;
    while (int64_t(w) * h * 4 > allowance && w >= 2 && h >= 2) {
      f *= 2;
      w = W / f;
      h = H / f;
    }
    w = std::max(w, 2);
    h = std::max(h, 2);
    QK_BaseImage scratch;
    if (scratch.TryCopyFromPixelBuffer(image->PixelBuffer()) != 0) continue;
    const int32_t references = image->fReferences;
    if (image->QK_BaseImage::Allocate(w, h, 32) != 0) continue;
    image->fNominalWidth = W;
    image->fNominalHeight = H;
    image->fReferences = references;
    QK_Pixels::CopyScaledTo(scratch.PixelBuffer(), image->PixelBuffer(), 0, 0, w, h, true);
  }
  for (QK_CachedImage* client : fHandedOut) client->Refresh();
  fTotal = 0;
  for (const std::unique_ptr<QK_CachedImage>& image : fHeld) fTotal += BytesOf(*image);
}
