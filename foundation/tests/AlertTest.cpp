#include "foundation/QK_Alert.h"

#include <catch2/catch.hpp>

#include <string>

namespace {

std::string gSeen;

int32_t record(QK_Wnd*, uint32_t type, const char* str1, const char* str2, const char* str3,
               const char* but1, const char* but2, const char* but3) {
  gSeen = std::to_string(type) + "|" + str1 + "|" + str2 + "|" + str3 + "|" + but1 + "|" +
          (but2 ? but2 : "(none)") + "|" + (but3 ? but3 : "(none)");
  return but3 ? 2 : 0;
}

}  // namespace

TEST_CASE("alerts reach the installed presenter with empty texts for null ones", "[ui]") {
  const QK_AlertPresenter previous = QK_SetAlertPresenter(record);
  CHECK(QK_Alert(nullptr, QK_ALERT_WARNING, "Title") == 0);
  CHECK(gSeen == "1|Title|||OK|(none)|(none)");  // one button, the localized OK
  CHECK(QK_Alert(nullptr, QK_ALERT_QUESTION, nullptr, "b", nullptr, "Yes", "No", "Cancel") == 2);
  CHECK(gSeen == "2||b||Yes|No|Cancel");
  CHECK(QK_SetAlertPresenter(previous) == record);
  // Without a presenter the first button counts as chosen.
  CHECK(QK_Alert(nullptr, QK_ALERT_INFO, "to standard error") == 0);
}
