#include "foundation/QK_SecureAccess.h"

#include <cstdlib>
#include <cstring>

QK_SecureAccess::QK_SecureAccess(const char* path) : fPath(path) {
  if (!fPath.IsEmpty())
    CreateBookmark(fPath, &fBookmark, &fBookmarkLength);
}

QK_SecureAccess::QK_SecureAccess(const QK_SecureAccess& other) : fPath(other.fPath) {
  if (other.fSecondPath)
    fSecondPath = new QK_Path(*other.fSecondPath);
  SetBookmark(other.fBookmark, other.fBookmarkLength);
}

QK_SecureAccess::~QK_SecureAccess() {
  while (fUsers > 0)
    RemoveUser();
  delete fSecondPath;
  std::free(fBookmark);
}

bool QK_SecureAccess::CreateBookmark(const QK_Path&, uint8_t** bytes, int32_t* length) {
  if (bytes)
    *bytes = nullptr;
  if (length)
    *length = 0;
  return false;
}

void QK_SecureAccess::SetBookmark(const void* bytes, int32_t length) {
  std::free(fBookmark);
  fBookmark = nullptr;
  fBookmarkLength = 0;
  if (!bytes || length <= 0)
    return;
  fBookmark = static_cast<uint8_t*>(std::malloc(size_t(length)));
  if (fBookmark) {
    std::memcpy(fBookmark, bytes, size_t(length));
    fBookmarkLength = length;
  }
}

QK_String QK_SecureAccess::BookmarkBase64() const {
  return QK_String::Base64Encode(fBookmark, fBookmarkLength);
}

bool QK_SecureAccess::AddUser() {
  if (!fBookmark && !fPath.IsEmpty())
    CreateBookmark(fPath, &fBookmark, &fBookmarkLength);
  return false;
}

void QK_SecureAccess::RemoveUser() {
  if (fUsers > 0)
    --fUsers;
}

void QK_SecureAccess::SetSecondPath(const char* path) {
  delete fSecondPath;
  fSecondPath = path ? new QK_Path(path) : nullptr;
}
