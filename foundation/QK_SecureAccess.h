#pragma once
// QK_SecureAccess: the file access grant a layer keeps for each file it references. This platform
// has no sandbox bookmarks: none is ever created and no access is ever granted, but the bookmark
// bytes a document carries ("FilePathSec") are kept and written back unchanged.

#include "foundation/QK_Path.h"

#include <cstdint>

class QK_SecureAccess {
public:
  explicit QK_SecureAccess(const char* path);
  // Copies path, second path and bookmark bytes; no users.
  QK_SecureAccess(const QK_SecureAccess& other);
  QK_SecureAccess& operator=(const QK_SecureAccess&) = delete;
  ~QK_SecureAccess();

  // Makes a bookmark for the path; this platform has none: false, null and 0.
  static bool CreateBookmark(const QK_Path& path, uint8_t** bytes, int32_t* length);

  // Takes a copy of bookmark bytes read from a document (null or 0 clears them).
  void SetBookmark(const void* bytes, int32_t length);
  // The bookmark bytes as standard Base64.
  [[nodiscard]] QK_String BookmarkBase64() const;
  // Asks for access: false on this platform. The bookmark bytes stay, so the next save still
  // writes them.
  bool AddUser();
  // One user fewer when there are users.
  void RemoveUser();
  // Copies the optional further path (null clears it).
  void SetSecondPath(const char* path);

  QK_Path fPath;
  QK_Path* fSecondPath = nullptr;  // owned, or null
  uint8_t* fBookmark = nullptr;    // owned (malloc), or null
  int32_t fBookmarkLength = 0;
  int32_t fUsers = 0;
};
