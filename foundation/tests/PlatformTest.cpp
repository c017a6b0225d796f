#include "foundation/Localize.h"
#include "foundation/QK_MainThread.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

TEST_CASE("Localize answers the table entry or the default, from a ring of 128", "[platform]") {
  QK_ClearLocalizedStrings();
  CHECK(std::string(Localize("/Strings/OK=OK")) == "OK");
  CHECK(std::string(Localize("/Strings/Eq=a=b")) == "a=b");  // the default runs to the end
  CHECK(std::string(Localize("no key")) == "no key");
  QK_SetLocalizedString("/Strings/OK", "D'accord");
  const char* first = Localize("/Strings/OK=OK");
  CHECK(std::string(first) == "D'accord");
  for (int i = 0; i < 127; ++i) Localize("/Strings/Other=Other");
  CHECK(std::string(first) == "D'accord");  // still valid after 127 more
  Localize("/Strings/Other=Other");
  CHECK(std::string(first) == "Other");  // the 128th reused its slot
  QK_SetLocalizedString("/Strings/OK", nullptr);
  CHECK(std::string(Localize("/Strings/OK=OK")) == "OK");
}

TEST_CASE("tasks sent from a worker run on the main thread", "[platform]") {
  QK_RecordMainThread();
  CHECK(QK_IsMainThread());
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> sent{false};
  std::thread worker([&] {
    CHECK_FALSE(QK_IsMainThread());
    sent = QK_SendToMainThread([&] { ranOnMain = QK_IsMainThread(); });
  });
  while (!sent) QK_PumpMainThreadQueue();
  worker.join();
  CHECK(ranOnMain);

  // A send nobody pumps gives up after its time limit, and the task never runs.
  bool ran = false;
  std::thread late([&] { CHECK_FALSE(QK_SendToMainThread([&] { ran = true; }, 20)); });
  late.join();
  CHECK(QK_PumpMainThreadQueue() == 0);
  CHECK_FALSE(ran);

  // A task the main thread has begun is waited for, even past the time limit, and counts as run:
  // it may use what the sender lent it.
  std::atomic<bool> slowSent{false};
  bool slowResult = false, slowDone = false;
  std::thread slow([&] {
    int lent = 7;
    slowResult = QK_SendToMainThread(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));  // beyond the limit
          slowDone = lent == 7;
        },
        20);
    slowSent = true;
  });
  while (!slowSent) QK_PumpMainThreadQueue();
  slow.join();
  CHECK(slowResult);
  CHECK(slowDone);

  int posted = 0;
  QK_PostToMainThread([&] { ++posted; });
  QK_PostToMainThread([&] { ++posted; });
  CHECK(QK_PumpMainThreadQueue() == 2);
  CHECK(posted == 2);
}
