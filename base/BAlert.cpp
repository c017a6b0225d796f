#include "base/BAlert.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<BAlert*> gAlert{nullptr};
}

int32_t BAlert::Show(int32_t, int32_t, int32_t, int64_t) { return 1; }
int32_t BAlert::ShowText(int32_t, int32_t, const char*) { return 1; }
int32_t BAlert::YesNo(int32_t, int32_t) { return 1; }
int32_t BAlert::OkCancel(int32_t, int32_t) { return 1; }
void BAlert::Ok(int32_t, int32_t) {}

BAlert* BSetAlertObject(BAlert* alert) {
  if (!alert)
    return gAlert.load();
  return gAlert.exchange(alert);
}

int32_t BShowAlert(int32_t type, int32_t table, int32_t index, int64_t extra) {
  BAlert* a = gAlert.load();
  return a ? a->Show(type, table, index, extra) : 0;
}

int32_t BShowAlertMessage(int32_t type, int32_t number, const char* text) {
  BAlert* a = gAlert.load();
  return a ? a->ShowText(type, number, text) : 0;
}

void BShowAlertText(const char* text) {
  BAlert* a = gAlert.load();
  if (a && text)
    a->ShowText(0, 0, text);
}

void BShowAlertPascal(const unsigned char* text) {
  BAlert* a = gAlert.load();
  if (!a || !text)
    return;
  char buffer[256];
  const size_t n = text[0];
  std::memcpy(buffer, text + 1, n);
  buffer[n] = 0;
  a->ShowText(0, 0, buffer);
}

int32_t BAlertYesNo(int32_t table, int32_t index) {
  BAlert* a = gAlert.load();
  return a ? a->YesNo(table, index) : 0;
}

int32_t BAlertOkCancel(int32_t table, int32_t index) {
  BAlert* a = gAlert.load();
  return a ? a->OkCancel(table, index) : 0;
}

void BAlertOk(int32_t table, int32_t index) {
  if (BAlert* a = gAlert.load())
    a->Ok(table, index);
}
