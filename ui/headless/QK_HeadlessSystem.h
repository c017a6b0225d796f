#pragma once
// QK_HeadlessSystem: a window system with no display, for tests. Windows compose in memory and
// keep the last picture presented; the clock is virtual and moves only when the test advances
// it; the clipboard, beeps and monitor scale answer from the test.

#include "ui/core/QK_WindowSystem.h"

#include "foundation/QK_PixelBuffer.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class QK_HeadlessSystem : public QK_WindowSystem {
 public:
  // Installs itself as the window system; the destructor puts back the one before.
  QK_HeadlessSystem();
  ~QK_HeadlessSystem() override;
  QK_HeadlessSystem(const QK_HeadlessSystem&) = delete;
  QK_HeadlessSystem& operator=(const QK_HeadlessSystem&) = delete;

  bool OpenWindow(QK_Wnd* window) override;
  void CloseWindow(QK_Wnd* window) override;
  void ShowWindow(QK_Wnd* window, bool show) override;
  void MoveWindow(QK_Wnd* window, QK_Point topLeft) override;
  void SetWindowTitle(QK_Wnd* window, const char* title) override;
  void Present(QK_Wnd* window, const QK_PixelBuffer& picture) override;
  int32_t BackingScale(QK_Wnd* window) override;
  // Never sleeps: the virtual clock jumps by the time-out (a negative one counts as no wait) and
  // the answer says whether a wake was pending.
  bool WaitEvents(int32_t timeoutMs) override;
  void Wake() override;
  int64_t NowMs() override;
  QK_String ClipboardText() override;
  void SetClipboardText(const char* text) override;
  void Beep() override;

  // --- for tests
  void Advance(int64_t ms);
  void SetMonitorScale(int32_t scale) { fScale = scale < 1 ? 1 : scale; }
  int32_t Beeps() const { return fBeeps; }
  // The last picture presented for the window as 32-bit pixels, rows top-down; empty when none.
  struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    int32_t presents = 0;
  };
  const Picture* LastPicture(QK_Wnd* window) const;
  bool IsOpen(QK_Wnd* window) const { return fWindows.count(window) != 0; }
  bool IsShown(QK_Wnd* window) const;
  QK_String Title(QK_Wnd* window) const;

 private:
  struct Window {
    bool shown = false;
    QK_Point position;
    QK_String title;
    Picture picture;
  };
  QK_WindowSystem* fPrevious;
  std::map<QK_Wnd*, Window> fWindows;
  int64_t fNow = 0;
  int32_t fScale = 1;
  int32_t fBeeps = 0;
  QK_String fClipboard;
  std::mutex fWakeMutex;
  bool fWoken = false;
};
