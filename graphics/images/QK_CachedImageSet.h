#pragma once
// QK_CachedImageSet keeps one decoded copy of each image file (or Photoshop layer) and lets any
// number of QK_CachedImages share its pixels, within a byte budget: past it, pictures nobody
// uses are dropped first, then the rest shrink by powers of two.
//
// Locks: the set's lock is taken before a client image's lock, never after (a client lets go of
// its image lock before it calls into the set). Pixel blocks are reference-counted, so a client
// that took a Snapshot keeps drawing from its block while a trim replaces the held pixels.

#include "graphics/images/QK_BaseImage.h"

#include "foundation/QK_Locker.h"
#include "foundation/QK_String.h"

#include <cstdint>
#include <memory>
#include <vector>

class QK_CachedImageSet;

// An image that takes part in the set: a held image owns its pixels (its path is the key and its
// reference count the clients sharing it); a client image, owned by its user, shares the pixels
// of a held image.
class QK_CachedImage : public QK_BaseImage {
public:
  QK_CachedImage() = default;
  ~QK_CachedImage() override;

  // Records the nominal size, then allocates as the base class does.
  [[nodiscard]] int32_t Allocate(int32_t width, int32_t height, int32_t depth) override;
  // Drops the pixels; a client also lets go of its held image (which the set then deletes when
  // it was the last client and the keep flag is clear).
  void FreePixels() override;
  // Makes this image a client of held, sharing its pixels; held belongs to set.
  void ShareFrom(QK_CachedImage* held, QK_CachedImageSet* set);
  // The current description with a reference on its block, taken under the image's lock: the
  // block stays valid while the reference lives, whatever the set does meanwhile.
  std::shared_ptr<uint8_t> Snapshot(QK_PixelBuffer* out);

  const QK_String& Path() const { return fPath; }
  QK_CachedImage* Source() const { return fSource; }
  int32_t ReferenceCount() const { return fReferences; }
  int32_t NominalWidth() const { return fNominalWidth; }
  int32_t NominalHeight() const { return fNominalHeight; }

private:
  friend class QK_CachedImageSet;
  // Takes the held image's description and block again (after a trim).
  void Refresh();

  QK_String fPath;
  QK_CachedImage* fSource = nullptr;  // not owned
  QK_CachedImageSet* fSet = nullptr;  // the set of fSource; not owned
  int32_t fReferences = 0;            // held image: clients sharing it
  QK_Locker fLock;
  int32_t fNominalWidth = -1;
  int32_t fNominalHeight = -1;
};

class QK_CachedImageSet {
public:
  static constexpr int64_t kDefaultBudget = int64_t(1) << 32;  // 4 GiB

  explicit QK_CachedImageSet(int64_t budget = kDefaultBudget) : fBudget(budget) {}
  // Deletes every held image. Clients must have let go first.
  ~QK_CachedImageSet();
  QK_CachedImageSet(const QK_CachedImageSet&) = delete;
  QK_CachedImageSet& operator=(const QK_CachedImageSet&) = delete;

  // The process-wide set, created on first use (safe from any thread).
  static QK_CachedImageSet& Shared();
  // Deletes the process-wide set (process clean-up).
  static void FreeShared();

  // Lets client share the picture of path (a Photoshop layer when layerId >= 0), loading it on
  // a miss with QK_LoadImage. 0 or the loader's code (the client then has no pixels).
  [[nodiscard]] int32_t LoadImage(const char* path, QK_CachedImage* client, int32_t maxSize,
                                  int32_t reserved, int32_t layerId);
  // Deletes held images no client shares.
  void PurgeUnreferenced();
  // When set, a held image whose last client lets go stays held.
  void SetKeepUnreferenced(bool keep);

  // Orders by path, letter case folded: -1, 0 or 1.
  static int32_t CompareImages(const QK_CachedImage& a, const QK_CachedImage& b);
  // The key of a load (see LoadImage).
  static QK_String KeyOf(const char* path, int32_t layerId);

  int64_t TotalBytes() const { return fTotal; }
  int32_t CountHeld() const;
  int32_t CountHandedOut() const;

private:
  friend class QK_CachedImage;
  // A client let go of held (called without the client's lock).
  void ClientReleased(QK_CachedImage* client, QK_CachedImage* held);
  void AddClient(QK_CachedImage* client, QK_CachedImage* held);
  // Keeps the total within the budget; set lock held.
  void Trim();
  void DeleteHeld(size_t index);
  static int64_t BytesOf(const QK_CachedImage& image);

  int64_t fTotal = 0;
  const int64_t fBudget;
  std::vector<std::unique_ptr<QK_CachedImage>> fHeld;  // sorted by CompareImages
  std::vector<QK_CachedImage*> fHandedOut;             // not owned
  mutable QK_Locker fLock;
  bool fKeep = false;
};
