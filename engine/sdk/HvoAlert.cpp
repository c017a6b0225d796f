#include "engine/sdk/HvoAlert.h"

#include <memory>
#include <mutex>
#include <vector>

#include "base/BAlert.h"

namespace {

int32_t pass_code(int32_t v) { return v == 1 || v == 2 ? v : 0; }

// The engine-side alert object that forwards to the host's.
class HvoAlertInternal : public BAlert {
 public:
  explicit HvoAlertInternal(HvoAlert* host) : fHost(host) {}
  int32_t Show(int32_t type, int32_t table, int32_t index, int64_t extra) override {
    return pass_code(fHost->Show(pass_code(type), table, index, extra));
  }
  int32_t ShowText(int32_t type, int32_t number, const char* text) override {
    return pass_code(fHost->Show(pass_code(type), number, text));
  }
  int32_t YesNo(int32_t table, int32_t index) override {
    return pass_code(fHost->SimpleYesNo(table, index));
  }
  int32_t OkCancel(int32_t table, int32_t index) override {
    return pass_code(fHost->SimpleOkCancel(table, index));
  }
  void Ok(int32_t table, int32_t index) override { fHost->SimpleOk(table, index); }
  HvoAlert* Host() const { return fHost; }

 private:
  HvoAlert* fHost;
};

std::mutex gLock;
// Installed wrappers stay alive: engine threads may still be reading the previous one.
std::vector<std::unique_ptr<HvoAlertInternal>>& wrappers() {
  static std::vector<std::unique_ptr<HvoAlertInternal>> list;
  return list;
}
HvoAlert* gHost = nullptr;

}  // namespace

HvoAlert::~HvoAlert() = default;
int32_t HvoAlert::Show(int32_t, int32_t, int32_t, int64_t) { return 1; }
int32_t HvoAlert::Show(int32_t, int32_t, const char*) { return 1; }
int32_t HvoAlert::SimpleYesNo(int32_t, int32_t) { return 1; }
int32_t HvoAlert::SimpleOkCancel(int32_t, int32_t) { return 1; }
void HvoAlert::SimpleOk(int32_t, int32_t) {}

HvoAlert* HvoAlert::SetAlertObject(HvoAlert* alert) {
  std::lock_guard<std::mutex> guard(gLock);
  HvoAlert* previous = gHost;
  if (!alert) return previous;
  wrappers().push_back(std::make_unique<HvoAlertInternal>(alert));
  BSetAlertObject(wrappers().back().get());
  gHost = alert;
  return previous;
}
