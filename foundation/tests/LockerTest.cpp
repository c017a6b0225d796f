#include "foundation/QK_Clock.h"
#include "foundation/QK_Locker.h"
#include "foundation/QK_Stopwatch.h"
#include "foundation/QK_Thread.h"
#include "foundation/tests/TempFolder_p.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

TEST_CASE("a locker is recursive and its holder releases only what it took", "[foundation]") {
  QK_Locker locker;
  {
    QK_LockHolder outer(locker);
    QK_LockHolder inner(locker); // the same thread takes it again without blocking
    CHECK(outer.IsHeld());
    CHECK(inner.IsHeld());
    // Another thread cannot take it while this one holds it.
    bool other = true;
    std::thread([&] { other = locker.Mutex()->try_lock(); }).join();
    CHECK_FALSE(other);
  }
  // Released as often as taken: another thread can take it now.
  bool other = false;
  std::thread([&] {
    other = locker.Mutex()->try_lock();
    if (other)
      locker.Unlock();
  }).join();
  CHECK(other);

  QK_LockHolder none(nullptr);
  CHECK_FALSE(none.IsHeld());
  none.Release(); // neither waits nor releases
}

TEST_CASE("a scoped flag guards against re-entry and restores on unwinding", "[foundation]") {
  bool busy = false;
  int runs = 0;
  std::function<void(int)> guarded = [&](int depth) {
    QK_ScopedFlag guard(busy);
    if (!guard.Entered())
      return;
    ++runs;
    if (depth == 0)
      guarded(1); // re-entry returns at once
    if (depth == 0)
      throw 1;
  };
  CHECK_THROWS(guarded(0));
  CHECK(runs == 1);
  CHECK_FALSE(busy);
}

TEST_CASE("named mutexes report whether the name was already open", "[foundation]") {
  const std::string name = "Local\\KivoTest/" + std::to_string(getpid());
  bool existed = true;
  QK_NamedMutex* first = QK_CreateNamedMutex(name.c_str(), &existed);
  REQUIRE(first);
  CHECK_FALSE(existed);
  QK_NamedMutex* second = QK_CreateNamedMutex(name.c_str(), &existed);
  REQUIRE(second);
  CHECK(existed);

  // Another process sees the name too.
  const pid_t child = fork();
  if (child == 0) {
    bool seen = false;
    QK_NamedMutex* m = QK_CreateNamedMutex(name.c_str(), &seen);
    _exit(m && seen ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  CHECK(WIFEXITED(status));
  CHECK(WEXITSTATUS(status) == 0);

  delete first;
  delete second;
  QK_NamedMutex* again = QK_CreateNamedMutex(name.c_str(), &existed);
  REQUIRE(again);
  CHECK_FALSE(existed);
  delete again;
  CHECK(QK_CreateNamedMutex("", &existed) == nullptr);
}

TEST_CASE("of openers racing for a new name exactly one hears that it did not exist",
          "[foundation]") {
  // Each opener has its own open file, as another process would. The first opener turns its
  // exclusive lock into a shared one; a second opener must not find the name free meanwhile.
  constexpr int kOpeners = 8, kRounds = 300;
  TempFolder locks;  // the lock files of the rounds go with it
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", locks.path.c_str(), 1);
  std::atomic<int> ready{0};
  std::atomic<int> phase{0};  // 2r + 1: round r starts; 2r + 2: its handles may close
  std::vector<int> firsts(kRounds, 0);
  std::mutex firstsLock;
  std::vector<std::thread> openers;
  for (int t = 0; t < kOpeners; ++t) {
    openers.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        ++ready;
        while (phase.load() < 2 * r + 1) std::this_thread::yield();
        const std::string name = "KivoRace" + std::to_string(getpid()) + "_" + std::to_string(r);
        bool existed = true;
        std::unique_ptr<QK_NamedMutex> m(QK_CreateNamedMutex(name.c_str(), &existed));
        if (m && !existed) {
          std::lock_guard<std::mutex> hold(firstsLock);
          ++firsts[r];
        }
        ++ready;
        while (phase.load() < 2 * r + 2) std::this_thread::yield();  // held open until then
      }
    });
  }
  for (int r = 0; r < kRounds; ++r) {
    while (ready.load() < (2 * r + 1) * kOpeners) std::this_thread::yield();
    phase = 2 * r + 1;
    while (ready.load() < (2 * r + 2) * kOpeners) std::this_thread::yield();
    phase = 2 * r + 2;
  }
  for (std::thread& t : openers) t.join();
  if (saved)
    setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  int wrong = 0;
  for (int r = 0; r < kRounds; ++r) wrong += firsts[r] != 1;
  CHECK(wrong == 0);
}

TEST_CASE("worker threads start through the trampoline and can be waited for",
          "[foundation]") {
  CHECK(QK_ProcessorCount() >= 1);
  CHECK(QK_ProcessorCount() == QK_ProcessorCount());

  static std::atomic<int> gCalls{0};
  struct Work {
    std::atomic<bool> go{false};
    int seen = 0;
  } work;
  auto body = [](void* arg) -> int {
    auto* w = static_cast<Work*>(arg);
    while (!w->go)
      std::this_thread::yield();
    w->seen = 42;
    ++gCalls;
    return 7;
  };
  QK_ThreadHandle handle;
  REQUIRE(QK_StartThread(body, &work, QK_THREAD_PRIORITY_BELOW_NORMAL, &handle));
  CHECK(handle.IsValid());
  CHECK_FALSE(handle.Wait(20)); // still waiting for the go
  CHECK_FALSE(handle.HasEnded());
  work.go = true;
  CHECK(handle.Wait());
  CHECK(handle.HasEnded());
  CHECK(work.seen == 42);
  CHECK(gCalls == 1);

  // Without a handle the thread runs all the same.
  Work second;
  second.go = true;
  REQUIRE(QK_StartThread(body, &second));
  for (int i = 0; i < 500 && gCalls < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  CHECK(gCalls == 2);
}

TEST_CASE("clocks count whole seconds since boot and seconds since 2001", "[foundation]") {
  const double tick = QK_TickSeconds();
  CHECK(tick == static_cast<double>(static_cast<int64_t>(tick))); // whole seconds
  CHECK(tick <= static_cast<double>(QK_TickCount() / 1000));
  CHECK(QK_Seconds() >= tick);
  const uint64_t before = QK_TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  CHECK(QK_TickCount() - before >= 30);

  // `date -u -d 2001-01-01 +%s` is 978307200.
  const double now = QK_AbsoluteTime();
  const double expected = static_cast<double>(std::time(nullptr)) - 978307200.0;
  CHECK(now == Approx(expected).margin(2.0));
}

TEST_CASE("stopwatches and unique names", "[foundation]") {
  QK_Stopwatch watch;
  CHECK(watch.IsKindOf("QK_Stopwatch"));
  CHECK(watch.IsKindOf("QK_Object"));
  watch.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  const float running = watch.Elapsed();
  CHECK(running >= 0.04f);
  const float stopped = watch.Stop();
  CHECK(stopped >= running);
  CHECK(stopped < 5.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CHECK(watch.Stop() == stopped); // a second Stop keeps the value
  CHECK(QK_Stopwatch::TimeCall([] { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }) >=
        0.015f);

  // Consecutive names differ in the counter; names made on several threads at once never repeat.
  const std::string a = QK_UniqueTimeString().Buffer();
  const std::string b = QK_UniqueTimeString().Buffer();
  const size_t us = a.find('_');
  REQUIRE(us != std::string::npos);
  CHECK(std::stoll(a.substr(0, us)) == Approx(double(std::time(nullptr))).margin(2));
  CHECK(std::stoi(b.substr(b.find('_') + 1)) == std::stoi(a.substr(us + 1)) + 1);
  std::vector<std::string> names[4];
  std::vector<std::thread> threads;
  for (auto& list : names)
    threads.emplace_back([&list] {
      for (int i = 0; i < 500; ++i)
        list.push_back(QK_UniqueTimeString().Buffer());
    });
  for (auto& t : threads)
    t.join();
  std::set<std::string> all;
  for (auto& list : names)
    all.insert(list.begin(), list.end());
  CHECK(all.size() == 2000);
}
