#pragma once

#include <cstdint>
#include <functional>
#include <thread>

class QK_Wnd;

// The main (user-interface) thread, recorded by the program's entry function before anything
// else starts. Until it is recorded, the first thread that asks counts as the main thread.
void QK_RecordMainThread();
std::thread::id QK_MainThreadId();
bool QK_IsMainThread();

// The main document window, set by that window while it exists; null before start-up finishes
// and after shut-down. Cross-thread deliveries are dropped while it is null.
extern QK_Wnd* gMainWnd;

// The main-thread queue: what a window message sent or posted to the main window does on the
// platform this program was written for. Tasks run, in order, when the main thread pumps the
// queue (the window loop does; tests pump it themselves).
//
// Runs `task` on the main thread and waits for it: at once when called on the main thread, else
// queued. Waits at most `timeoutMs` (-1: without limit); false, and the task will not run, when
// the time ran out before the main thread took it up. A task already running is waited for.
bool QK_SendToMainThread(std::function<void()> task, int32_t timeoutMs = -1);
// Queues `task` for the main thread and returns at once.
void QK_PostToMainThread(std::function<void()> task);
// Runs the queued tasks on the calling (main) thread; returns how many ran.
int32_t QK_PumpMainThreadQueue();
