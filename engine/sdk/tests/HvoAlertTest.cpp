#include "engine/sdk/HvoAlert.h"

#include <catch2/catch.hpp>

#include "base/BAlert.h"

namespace {
struct Host : HvoAlert {
  int32_t Show(int32_t type, int32_t table, int32_t index, int64_t) override {
    lastType = type;
    lastTable = table;
    lastIndex = index;
    return 2;
  }
  int32_t SimpleYesNo(int32_t, int32_t) override { return 7; }  // not a known response
  int32_t lastType = -1, lastTable = -1, lastIndex = -1;
};
}  // namespace

TEST_CASE("engine alerts reach the host's alert object", "[engine]") {
  Host host;
  CHECK(HvoAlert::SetAlertObject(&host) == nullptr);
  CHECK(BShowAlert(2, 156, 148, 0) == 2);
  CHECK(host.lastType == 2);
  CHECK(host.lastTable == 156);
  CHECK(BShowAlert(9, 1, 1, 0) == 2);
  CHECK(host.lastType == 0);         // unknown types pass as 0
  CHECK(BAlertYesNo(1, 1) == 0);     // unknown responses come back as 0
  CHECK(BAlertOkCancel(1, 1) == 1);  // the host's default
  CHECK(HvoAlert::SetAlertObject(nullptr) == &host);
}
