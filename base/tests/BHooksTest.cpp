// Process-wide hooks: alerts, media open flags, the current-folder guard, subjects.
#include <catch2/catch.hpp>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/BAlert.h"
#include "base/BFilePicker.h"
#include "base/BMediaOpenFlags.h"
#include "base/BParallel.h"
#include "base/BSubject.h"

namespace fs = std::filesystem;

namespace {
class RecordingAlert : public BAlert {
public:
  int32_t Show(int32_t type, int32_t table, int32_t index, int64_t) override {
    seen.push_back("show " + std::to_string(type) + " " + std::to_string(table) + " " +
                   std::to_string(index));
    return 2;
  }
  int32_t ShowText(int32_t, int32_t, const char* text) override {
    seen.push_back(std::string("text ") + text);
    return 1;
  }
  std::vector<std::string> seen;
};
}  // namespace

TEST_CASE("alerts reach the installed object, or answer 0", "[base]") {
  CHECK(BShowAlert(2, 156, 148, 0) == 0);
  CHECK(BAlertYesNo(1, 1) == 0);
  BShowAlertText("nobody hears this");
  RecordingAlert alert;
  CHECK(BSetAlertObject(&alert) == nullptr);
  CHECK(BSetAlertObject(nullptr) == &alert);  // keeps it
  CHECK(BShowAlert(2, 156, 148, 0) == 2);
  CHECK(BAlertYesNo(1, 1) == 1);  // the base behaviour
  const unsigned char pascal[] = {3, 'a', 'b', 'c', 'X'};
  BShowAlertPascal(pascal);
  BShowAlertText(nullptr);
  CHECK(alert.seen == std::vector<std::string>{"show 2 156 148", "text abc"});
  BAlert silent;
  CHECK(BSetAlertObject(&silent) == &alert);
}

TEST_CASE("media open flags are stored as given", "[base]") {
  CHECK(BGetMediaOpenFlags() == 0);
  BSetMediaOpenFlags(0x35);
  CHECK(BGetMediaOpenFlags() == 0x35);
  BSetMediaOpenFlags(0);
}

TEST_CASE("file pickers restore the folder current at their creation", "[base]") {
  const fs::path start = fs::current_path();
  const fs::path work = fs::absolute("picker_work"), scenes = fs::absolute("picker_scenes");
  fs::create_directories(work);
  fs::create_directories(scenes);
  fs::current_path(work);
  {
    BFilePicker outer;
    fs::current_path(scenes);
    {
      BFilePicker inner;
      fs::current_path(start);
      CHECK(inner.GoToDefaultFolder() == 0);
      CHECK(fs::current_path() == start);  // no default folder, no subfolder
    }
    CHECK(fs::current_path() == scenes);
  }
  CHECK(fs::current_path() == work);
  {
    BFilePicker picker;
    BFilePicker::SetDefaultFolder(start.string().c_str());
    picker.GoToDefaultFolder("picker_scenes");
    CHECK(fs::current_path() == scenes);
    BFilePicker::SetDefaultFolder("");
  }
  CHECK(fs::current_path() == work);
  fs::current_path(start);
}

namespace {
struct Counter : BObserver {
  void Update(BSubject*, int64_t event, int64_t) override {
    if (fThrows)
      throw std::runtime_error("observer failed");
    fEvents.push_back(event);
  }
  std::vector<int64_t> fEvents;
  bool fThrows = false;
};
}  // namespace

TEST_CASE("subjects notify observers in order and contain their failures", "[base]") {
  BSubject subject;
  Counter a, b, thrower;
  CHECK(subject.Attach(&a));
  CHECK(subject.Attach(&a));
  CHECK(subject.Detach(&a));
  CHECK_FALSE(subject.Detach(&b));
  subject.Notify(7, 0);
  CHECK(a.fEvents == std::vector<int64_t>{7});
  thrower.fThrows = true;
  subject.Attach(&thrower);
  subject.Attach(&b);
  subject.Notify(8, 0);
  CHECK(a.fEvents == std::vector<int64_t>{7, 8});
  CHECK(b.fEvents.empty());
}

TEST_CASE("file pickers hold no lock across the caller's code", "[base]") {
  // A thread holding a picker waits for workers that make pickers of their own.
  std::atomic<int32_t> made{0};
  {
    BFilePicker picker;
    std::vector<int> items(16);
    BVoidPtrArray list;
    for (int& item : items)
      list.AddItem(&item);
    BThreadedVoidPtrArray threaded(list);
    threaded.ForEachParallel(
        [](void*, void* data, int32_t) {
          BFilePicker inner;
          static_cast<std::atomic<int32_t>*>(data)->fetch_add(1);
        },
        &made, 4);
  }
  CHECK(made == 16);
  // A picker made on one thread and destroyed on another.
  auto* handed = new BFilePicker();
  std::thread([handed] { delete handed; }).join();
  BFilePicker after;  // nothing is left locked
  CHECK_FALSE(after.SavedFolder().empty());
}
