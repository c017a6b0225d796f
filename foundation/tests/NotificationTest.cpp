#include "foundation/QK_NotificationCenter.h"

#include "foundation/QK_MainThread.h"
#include "foundation/QK_Handler.h"
#include "foundation/QK_Message.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct Received {
  int32_t what;
  std::thread::id thread;
  bool hasHandlerEntry;
};

class Recorder : public QK_Handler {
public:
  std::vector<Received> got;
  std::function<void()> onMessage;
  void HandleMessage(QK_Message* message) override {
    got.push_back({message->fWhat, std::this_thread::get_id(), message->HasKey("handler")});
    if (onMessage)
      onMessage();
  }
};

// Any non-null window will do: the centre only asks whether one exists.
struct MainWindow {
  MainWindow() {
    QK_RecordMainThread();
    gMainWnd = reinterpret_cast<QK_Wnd*>(this);
  }
  ~MainWindow() { gMainWnd = nullptr; }
};

// Runs `work` on a worker while this (main) thread pumps its queue until the worker is done.
void run_on_worker(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    QK_PumpMainThreadQueue();
    std::this_thread::yield();
  }
  worker.join();
  QK_PumpMainThreadQueue();
}

} // namespace

TEST_CASE("the notification centre delivers on the main thread", "[foundation]") {
  MainWindow window;
  QK_NotificationCenter* center = QK_NotificationCenter::Shared();
  Recorder a, b, c;
  center->AddHandler(&a, 9001);
  center->AddHandler(&a, 9001); // twice: still one delivery
  center->AddHandler(&b, 9001);
  center->AddHandler(&c, 9001);
  center->AddHandler(nullptr, 9001);

  QK_Message message(9001);
  center->Post(&message);
  CHECK(a.got.size() == 1);
  CHECK(b.got.size() == 1);
  CHECK(c.got.size() == 1);
  CHECK_FALSE(a.got[0].hasHandlerEntry); // on the main thread the message itself goes out

  // A handler that unregisters a later one during the delivery keeps it from being called.
  b.onMessage = [&] { center->RemoveHandler(&c, nullptr); };
  center->PostId(9001);
  CHECK(a.got.size() == 2);
  CHECK(a.got[1].what == 9001);
  CHECK(c.got.size() == 1);
  b.onMessage = nullptr;

  // Codes without handlers, and codes whose handlers are all gone, reach no one.
  center->PostId(9002);
  const int32_t code = 9001;
  center->RemoveHandler(&a, &code);
  center->RemoveHandler(&b, &code);
  center->PostId(9001);
  CHECK(a.got.size() == 2);
  CHECK(b.got.size() == 2);

  // Without a code the handler leaves every code.
  center->AddHandler(&a, 9003);
  center->AddHandler(&a, 9004);
  center->RemoveHandler(&a, nullptr);
  CHECK_FALSE(center->IsRegistered(&a, 9003));
  CHECK_FALSE(center->IsRegistered(&a, 9004));
}

TEST_CASE("posts from a worker reach the handlers on the main thread", "[foundation]") {
  MainWindow window;
  QK_NotificationCenter* center = QK_NotificationCenter::Shared();
  Recorder a, b;
  center->AddHandler(&a, 9101);
  center->AddHandler(&b, 9101);

  bool deliveredBeforeReturn = false;
  run_on_worker([&] {
    QK_Message message(9101);
    center->Post(&message);
    // The post returns only once both handlers have had their copies.
    deliveredBeforeReturn = a.got.size() == 1 && b.got.size() == 1;
    center->PostId(9101);
  });
  CHECK(deliveredBeforeReturn);
  REQUIRE(a.got.size() == 2);
  CHECK(a.got[0].thread == std::this_thread::get_id());
  CHECK(a.got[0].hasHandlerEntry); // a copy naming its handler
  CHECK(a.got[1].what == 9101);

  // A handler removed while its copy waits in the queue is not called.
  center->RemoveHandler(&a, nullptr);
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    center->PostId(9101);
    posted = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the copy is queued by now
  center->RemoveHandler(&b, nullptr);
  while (!posted)
    QK_PumpMainThreadQueue();
  worker.join();
  CHECK(b.got.size() == 2);
}

TEST_CASE("without a main window a worker's post is dropped", "[foundation]") {
  QK_RecordMainThread();
  QK_NotificationCenter* center = QK_NotificationCenter::Shared();
  Recorder a;
  center->AddHandler(&a, 9201);
  std::thread([&] { center->PostId(9201); }).join(); // returns without a pumping main thread
  QK_PumpMainThreadQueue();
  CHECK(a.got.empty());
  center->RemoveHandler(&a, nullptr);
}

TEST_CASE("a worker's post queues every copy at once and waits once", "[foundation]") {
  // The main thread's first pump finds all the copies: a post that queued one copy and waited
  // for it before queueing the next would keep a main thread that is joining it waiting once
  // per handler.
  MainWindow window;
  QK_NotificationCenter* center = QK_NotificationCenter::Shared();
  Recorder a, b, c;
  for (Recorder* r : {&a, &b, &c})
    center->AddHandler(r, 9301);
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    center->PostId(9301);
    posted = true;
  });
  int32_t ran = 0;
  while (ran == 0 && !posted)
    ran = QK_PumpMainThreadQueue();
  CHECK(a.got.size() == 1);
  CHECK(b.got.size() == 1);
  CHECK(c.got.size() == 1);
  worker.join();
  QK_PumpMainThreadQueue();
  for (Recorder* r : {&a, &b, &c})
    center->RemoveHandler(r, nullptr);
}
