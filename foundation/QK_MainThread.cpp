#include "foundation/QK_MainThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

QK_Wnd* gMainWnd = nullptr;

namespace {

struct Pending {
  std::function<void()> task;
  bool started = false;  // taken by the pump: it runs to the end whatever the sender does
  bool done = false;
  bool cancelled = false;
};

struct Queue {
  std::mutex lock;
  std::condition_variable finished;
  std::deque<std::shared_ptr<Pending>> tasks;
  std::thread::id mainThread;
  bool recorded = false;
};

Queue& queue() {
  static Queue q;
  return q;
}

}  // namespace

void QK_RecordMainThread() {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  q.mainThread = std::this_thread::get_id();
  q.recorded = true;
}

std::thread::id QK_MainThreadId() {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (!q.recorded) {
    q.mainThread = std::this_thread::get_id();
    q.recorded = true;
  }
  return q.mainThread;
}

bool QK_IsMainThread() { return QK_MainThreadId() == std::this_thread::get_id(); }

bool QK_SendToMainThread(std::function<void()> task, int32_t timeoutMs) {
  if (!task) return false;
  if (QK_IsMainThread()) {
    task();
    return true;
  }
  Queue& q = queue();
  auto pending = std::make_shared<Pending>();
  pending->task = std::move(task);
  std::unique_lock<std::mutex> hold(q.lock);
  q.tasks.push_back(pending);
  const auto isDone = [&] { return pending->done; };
  if (timeoutMs < 0) {
    q.finished.wait(hold, isDone);
    return true;
  }
  if (q.finished.wait_for(hold, std::chrono::milliseconds(timeoutMs), isDone)) return true;
  // A task the main thread has already begun may use what the caller lent it, so the caller
  // waits for its end; only a task still in the queue is given up.
  if (pending->started) {
    q.finished.wait(hold, isDone);
    return true;
  }
  pending->cancelled = true;
  return false;
}

void QK_PostToMainThread(std::function<void()> task) {
  if (!task) return;
  Queue& q = queue();
  auto pending = std::make_shared<Pending>();
  pending->task = std::move(task);
  std::lock_guard<std::mutex> hold(q.lock);
  q.tasks.push_back(std::move(pending));
}

int32_t QK_PumpMainThreadQueue() {
  Queue& q = queue();
  int32_t ran = 0;
  for (;;) {
    std::shared_ptr<Pending> next;
    {
      std::lock_guard<std::mutex> hold(q.lock);
      if (q.tasks.empty()) break;
      next = q.tasks.front();
      q.tasks.pop_front();
      if (next->cancelled) continue;
      next->started = true;
    }
    next->task();  // outside the lock: a task may send or post again
    ++ran;
    {
      std::lock_guard<std::mutex> hold(q.lock);
      next->done = true;
    }
    q.finished.notify_all();
  }
  return ran;
}
