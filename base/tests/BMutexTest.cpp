#include "base/BMutex.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <chrono>
#include <thread>

TEST_CASE("a mutex is recursive for its owner and refuses other threads", "[base]") {
  BMutex mutex;
  REQUIRE(mutex.Lock());
  REQUIRE(mutex.TryLock());  // the owner may take it again
  bool otherGot = true;
  std::thread([&] { otherGot = mutex.TryLock(); }).join();
  CHECK_FALSE(otherGot);
  mutex.Unlock();
  std::thread([&] { otherGot = mutex.TryLock(); }).join();
  CHECK_FALSE(otherGot);  // still held once
  mutex.Unlock();

  std::atomic<bool> waiting{false}, got{false};
  mutex.Lock();
  std::thread waiter([&] {
    waiting = true;
    mutex.Lock();
    got = true;
    mutex.Unlock();
  });
  while (!waiting)
    std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CHECK_FALSE(got);
  mutex.Unlock();
  waiter.join();
  CHECK(got);

  mutex.Close();
  CHECK_FALSE(mutex.Lock());
  CHECK_FALSE(mutex.TryLock());
  mutex.Create();
  CHECK(mutex.TryLock());
  mutex.Unlock();
}

TEST_CASE("semaphores count posts and block at zero", "[base]") {
  BSemaphore sem(0);
  int value = -1;
  REQUIRE(sem.GetValue(&value) == 0);
  CHECK(value == 0);
  sem.Post();
  sem.Post();
  REQUIRE(sem.GetValue(&value) == 0);
  CHECK(value == 2);
  CHECK(sem.Init(0) == 0);

  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    sem.Wait();
    passed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CHECK_FALSE(passed);
  sem.Post();
  waiter.join();
  CHECK(passed);
}

TEST_CASE("a critical section admits one thread at a time", "[base]") {
  BCriticalSection section;
  int counter = 0;
  std::thread threads[4];
  for (auto& t : threads)
    t = std::thread([&] {
      for (int i = 0; i < 10000; ++i) {
        section.Enter();
        section.Enter();
        ++counter;
        section.Leave();
        section.Leave();
      }
    });
  for (auto& t : threads)
    t.join();
  CHECK(counter == 40000);
}
