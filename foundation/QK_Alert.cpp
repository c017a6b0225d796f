#include "foundation/QK_Alert.h"

#include "foundation/Localize.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<QK_AlertPresenter> gPresenter{nullptr};

}  // namespace

const char* QK_OkButtonText() { return Localize("/Strings/OK=OK"); }

QK_AlertPresenter QK_SetAlertPresenter(QK_AlertPresenter presenter) {
  return gPresenter.exchange(presenter);
}

int32_t QK_Alert(QK_Wnd* parent, uint32_t alertType, const char* str1, const char* str2,
                 const char* str3, const char* but1, const char* but2, const char* but3) {
  if (QK_AlertPresenter presenter = gPresenter.load())
    return presenter(parent, alertType, str1 ? str1 : "", str2 ? str2 : "", str3 ? str3 : "",
                     but1 ? but1 : "", but2, but3);
  std::fprintf(stderr, "%s%s%s%s%s\n", str1 ? str1 : "", str2 && *str2 ? " " : "", str2 ? str2 : "",
               str3 && *str3 ? " " : "", str3 ? str3 : "");
  return 0;
}
