#include "base/BThread.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Log {
  std::atomic<int> runs{0}, steps{0}, exits{0}, deletions{0};
  std::atomic<bool> currentInRun{false};
};

class OnceThread : public BThread {
public:
  OnceThread(Log& log, bool detached = false, uint64_t stack = 0)
      : BThread(detached, stack), fLog(log) {}
  ~OnceThread() override { ++fLog.deletions; }
  void Run() override {
    ++fLog.runs;
    fLog.currentInRun = IsCurrentThread();
  }
  void OnExit() override { ++fLog.exits; }

private:
  Log& fLog;
};

class StepThread : public BThread {
public:
  explicit StepThread(Log& log) : fLog(log) {}
  bool RunStep() override {
    ++fLog.steps;
    fInStep = true;
    while (!fRelease)
      std::this_thread::yield();
    fInStep = false;
    ++fCompleted;
    return true;
  }
  void OnExit() override { ++fLog.exits; }
  std::atomic<bool> fInStep{false}, fRelease{false};
  std::atomic<int> fCompleted{0};

private:
  Log& fLog;
};

}  // namespace

TEST_CASE("Run alone runs once, then OnExit", "[base]") {
  for (uint64_t stack : {uint64_t(0), uint64_t(0x40000), uint64_t(0x100000)}) {
    Log log;
    OnceThread t(log, false, stack);
    CHECK_FALSE(t.IsCurrentThread());
    REQUIRE(t.Start());
    t.Join();
    CHECK(log.runs == 1);
    CHECK(log.exits == 1);
    CHECK(log.currentInRun);
    CHECK(t.IsFinished());
    CHECK(log.deletions == 0);  // joinable: the owner deletes it
  }
}

TEST_CASE("a stop request lets the current step finish", "[base]") {
  Log log;
  StepThread t(log);
  REQUIRE(t.Start());
  while (!t.fInStep)
    std::this_thread::yield();
  t.RequestStop();
  t.fRelease = true;
  t.Join();
  CHECK(t.fCompleted >= 1);
  CHECK_FALSE(t.fInStep);
  CHECK(log.exits == 1);
}

TEST_CASE("Kill only stops; the process survives", "[base]") {
  Log log;
  StepThread t(log);
  REQUIRE(t.Start());
  while (!t.fInStep)
    std::this_thread::yield();
  t.Kill();
  t.fRelease = true;
  t.Join();
  CHECK(log.exits == 1);
}

TEST_CASE("a detached thread deletes itself after OnExit", "[base]") {
  Log log;
  auto* t = new OnceThread(log, true);
  REQUIRE(t->Start());
  for (int i = 0; i < 20000 && log.deletions == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CHECK(log.runs == 1);
  CHECK(log.exits == 1);
  CHECK(log.deletions == 1);
}

TEST_CASE("Join without Start returns at once; process queries", "[base]") {
  Log log;
  OnceThread t(log);
  t.Join();
  CHECK(log.runs == 0);
  CHECK(BGetProcessorCount() >= 1);

  BThreadProcessAttach();
  CHECK(BIsMainThread());
  bool otherIsMain = true;
  std::thread([&] {
    BThreadProcessAttach();  // a second attach keeps the recorded main thread
    otherIsMain = BIsMainThread();
    BThreadProcessDetach();
  }).join();
  CHECK_FALSE(otherIsMain);
  CHECK(BIsMainThread());
  BThreadProcessDetach();
}

namespace {

// Asks to stop inside Run, then counts its steps; holds its first step until released.
class StopInRunThread : public BThread {
public:
  void Run() override { RequestStop(); }
  bool RunStep() override {
    ++fSteps;
    while (!fRelease)
      std::this_thread::yield();
    return true;
  }
  std::atomic<int> fSteps{0};
  std::atomic<bool> fRelease{false};
};

}  // namespace

TEST_CASE("a stop asked for in Run still runs one step; a running thread is not started twice",
          "[base]") {
  StopInRunThread t;
  REQUIRE(t.Start());
  while (t.fSteps == 0)
    std::this_thread::yield();
  CHECK_FALSE(t.Start());  // the first thread keeps its handle and is joined below
  t.fRelease = true;
  t.Join();
  CHECK(t.fSteps == 1);
  t.fRelease = false;
  REQUIRE(t.Start());  // joined: the object may run again
  t.fRelease = true;
  t.Join();
  CHECK(t.fSteps == 2);
}
