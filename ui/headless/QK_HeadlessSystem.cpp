#include "ui/headless/QK_HeadlessSystem.h"

#include <cstring>

QK_HeadlessSystem::QK_HeadlessSystem() : fPrevious(QK_SetWindowSystem(this)) {}

QK_HeadlessSystem::~QK_HeadlessSystem() { QK_SetWindowSystem(fPrevious); }

bool QK_HeadlessSystem::OpenWindow(QK_Wnd* window) {
  fWindows[window];
  return true;
}

void QK_HeadlessSystem::CloseWindow(QK_Wnd* window) { fWindows.erase(window); }

void QK_HeadlessSystem::ShowWindow(QK_Wnd* window, bool show) {
  auto it = fWindows.find(window);
  if (it != fWindows.end()) it->second.shown = show;
}

void QK_HeadlessSystem::MoveWindow(QK_Wnd* window, QK_Point topLeft) {
  auto it = fWindows.find(window);
  if (it != fWindows.end()) it->second.position = topLeft;
}

void QK_HeadlessSystem::SetWindowTitle(QK_Wnd* window, const char* title) {
  auto it = fWindows.find(window);
  if (it != fWindows.end()) it->second.title.Set(title ? title : "");
}

void QK_HeadlessSystem::Present(QK_Wnd* window, const QK_PixelBuffer& picture) {
  auto it = fWindows.find(window);
  if (it == fWindows.end() || !picture.data || picture.bytesPerPixel != 4) return;
  Picture& p = it->second.picture;
  p.width = picture.width;
  p.height = picture.height;
  p.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    std::memcpy(&p.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width)],
                picture.At(0, y), static_cast<size_t>(picture.width) * 4);
  }
  ++p.presents;
}

int32_t QK_HeadlessSystem::BackingScale(QK_Wnd*) { return fScale; }

bool QK_HeadlessSystem::WaitEvents(int32_t timeoutMs) {
  {
    std::lock_guard<std::mutex> lock(fWakeMutex);
    if (fWoken) {
      fWoken = false;
      return true;
    }
  }
  if (timeoutMs > 0) fNow += timeoutMs;
  return false;
}

void QK_HeadlessSystem::Wake() {
  std::lock_guard<std::mutex> lock(fWakeMutex);
  fWoken = true;
}

int64_t QK_HeadlessSystem::NowMs() { return fNow; }

void QK_HeadlessSystem::Advance(int64_t ms) {
  if (ms > 0) fNow += ms;
}

QK_String QK_HeadlessSystem::ClipboardText() { return fClipboard; }

void QK_HeadlessSystem::SetClipboardText(const char* text) { fClipboard.Set(text ? text : ""); }

void QK_HeadlessSystem::Beep() { ++fBeeps; }

const QK_HeadlessSystem::Picture* QK_HeadlessSystem::LastPicture(QK_Wnd* window) const {
  auto it = fWindows.find(window);
  return it == fWindows.end() || it->second.picture.presents == 0 ? nullptr
                                                                  : &it->second.picture;
}

bool QK_HeadlessSystem::IsShown(QK_Wnd* window) const {
  auto it = fWindows.find(window);
  return it != fWindows.end() && it->second.shown;
}

QK_String QK_HeadlessSystem::Title(QK_Wnd* window) const {
  auto it = fWindows.find(window);
  return it == fWindows.end() ? QK_String() : it->second.title;
}
