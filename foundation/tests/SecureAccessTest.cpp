#include "foundation/QK_SecureAccess.h"

#include <catch2/catch.hpp>

#include <string>

TEST_CASE("access grants keep the bookmark bytes a document carries", "[foundation]") {
  QK_SecureAccess grant("/docs/picture.png");
  CHECK(grant.fBookmark == nullptr);
  CHECK(grant.BookmarkBase64().IsEmpty());
  const char bytes[] = "bookmark";
  grant.SetBookmark(bytes, 8);
  grant.SetSecondPath("/docs/other.png");
  CHECK(std::string(grant.BookmarkBase64().Buffer()) == "Ym9va21hcms="); // `base64` agrees
  CHECK_FALSE(grant.AddUser());
  // Still there for the next save.
  CHECK(std::string(grant.BookmarkBase64().Buffer()) == "Ym9va21hcms=");
  QK_SecureAccess copy(grant);
  CHECK(copy.fBookmark != grant.fBookmark);
  CHECK(std::string(copy.BookmarkBase64().Buffer()) == "Ym9va21hcms=");
  REQUIRE(copy.fSecondPath);
  CHECK(std::string(copy.fSecondPath->Buffer()) == "/docs/other.png");
  CHECK(copy.fUsers == 0);
  copy.RemoveUser();
  CHECK(copy.fUsers == 0);
}
