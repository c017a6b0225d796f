#include "foundation/QK_DragDrop.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// ================================================================================================
// Registered formats
// ================================================================================================

namespace {

constexpr uint32_t kFirstRegistered = 0xC000;

std::mutex gFormatLock;
std::vector<std::string>& registered_formats() {
  static std::vector<std::string> names;
  return names;
}

} // namespace

uint32_t QK_RegisterDragFormat(const char* name) {
  if (!name || !name[0])
    return 0;
  std::lock_guard<std::mutex> hold(gFormatLock);
  auto& names = registered_formats();
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end())
    it = names.insert(names.end(), name);
  return kFirstRegistered + static_cast<uint32_t>(it - names.begin());
}

QK_String QK_DragFormatName(uint32_t format) {
  std::lock_guard<std::mutex> hold(gFormatLock);
  const auto& names = registered_formats();
  if (format < kFirstRegistered || format - kFirstRegistered >= names.size())
    return QK_String();
  return QK_String(names[format - kFirstRegistered].c_str());
}

// ================================================================================================
// Data objects
// ================================================================================================

void QK_DataObject::SetData(uint32_t format, const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t> copy(p, p + (p ? count : 0));
  for (Format& f : fFormats) {
    if (f.format == format) {
      f.bytes = std::move(copy);
      return;
    }
  }
  fFormats.push_back({format, std::move(copy)});
}

bool QK_DataObject::GetData(uint32_t format, const uint8_t** bytes, size_t* count) const {
  for (const Format& f : fFormats) {
    if (f.format == format) {
      if (bytes)
        *bytes = f.bytes.data();
      if (count)
        *count = f.bytes.size();
      return true;
    }
  }
  return false;
}

bool QK_DataObject::HasFormat(uint32_t format) const {
  return GetData(format, nullptr, nullptr);
}

std::vector<uint32_t> QK_DataObject::Formats() const {
  std::vector<uint32_t> formats;
  for (const Format& f : fFormats)
    formats.push_back(f.format);
  return formats;
}

void QK_DataObject::SetFiles(const std::vector<std::string>& paths) {
  std::vector<uint8_t> bytes;
  for (const std::string& p : paths) {
    bytes.insert(bytes.end(), p.begin(), p.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  SetData(QK_CF_HDROP, bytes.data(), bytes.size());
}

std::vector<std::string> QK_DataObject::Files() const {
  std::vector<std::string> paths;
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  if (!GetData(QK_CF_HDROP, &bytes, &count))
    return paths;
  size_t at = 0;
  while (at < count && bytes[at] != 0) {
    const size_t start = at;
    while (at < count && bytes[at] != 0)
      ++at;
    paths.emplace_back(reinterpret_cast<const char*>(bytes + start), at - start);
    ++at;
  }
  return paths;
}

void QK_DataObject::SetText(const char* text) {
  const char* t = text ? text : "";
  SetData(QK_CF_TEXT, t, std::strlen(t) + 1);
}

// ================================================================================================
// Drop record and target
// ================================================================================================

QK_DropData* QK_DropData::Current() {
  static QK_DropData* gCurrent = new QK_DropData;
  return gCurrent;
}

void QK_DropData::Clear() {
  fTypes.clear();
  fFlags = 0;
  fSource = nullptr;
  fDataObject = nullptr;
}

int32_t QK_DropTarget::Modifiers(uint32_t keyState) {
  int32_t m = 0;
  if (keyState & QK_MK_SHIFT)
    m |= QK_MOD_SHIFT;
  if (keyState & QK_MK_CONTROL)
    m |= QK_MOD_CONTROL;
  if (keyState & QK_MK_ALT)
    m |= QK_MOD_ALT;
  return m;
}

uint32_t QK_DropTarget::MapAnswer(int32_t answer, uint32_t allowed) {
  uint32_t effect = QK_DROPEFFECT_NONE;
  switch (answer) {
  case QK_DROP_COPY: effect = QK_DROPEFFECT_COPY; break;
  case QK_DROP_MOVE:
  case QK_DROP_MOVE_ALT: effect = QK_DROPEFFECT_MOVE; break;
  case QK_DROP_LINK: effect = QK_DROPEFFECT_LINK; break;
  default: break;
  }
  // A source that allows only a copy must never be told its data was moved.
  return effect & allowed;
}

uint32_t QK_DropTarget::Answer(int32_t answer, uint32_t allowed) {
  const uint32_t effect = MapAnswer(answer, allowed);
  if (effect != QK_DROPEFFECT_NONE && fReceiver)
    fReceiver->TakeFocus();
  return effect;
}

void QK_DropTarget::ReadDropData(const QK_DataObject* data, uint32_t keyState) {
  QK_DropData* drop = QK_DropData::Current();
  drop->Clear();
  drop->fDataObject = data;
  if (data)
    drop->fSource = data->fSource;
  if (keyState & QK_MK_SHIFT)
    drop->fFlags |= 1;
  if (keyState & QK_MK_LBUTTON)
    drop->fFlags |= 2;
  if (keyState & QK_MK_RBUTTON)
    drop->fFlags |= 4;
  if (!data)
    return;
  for (uint32_t format : data->Formats()) {
    QK_DragType type;
    switch (format) {
    case QK_CF_TEXT:
    case QK_CF_UNICODETEXT: type.kind = 1; break;
    case QK_CF_TIFF:
    case QK_CF_DIB: type.kind = 3; break;
    case QK_CF_HDROP: type.kind = 2; break;
    default:
      type.kind = 4;
      type.format = format;
      break;
    }
    drop->fTypes.push_back(type);
  }
}

bool QK_DropTarget::DragEnter(const QK_DataObject* data, uint32_t keyState, const QK_Point& point,
                              uint32_t* effect) {
  if (!data || !effect)
    return false;
  ReadDropData(data, keyState);
  const int32_t answer =
      fReceiver ? fReceiver->DragOver(QK_DropData::Current(), point, Modifiers(keyState)) : 0;
  *effect = Answer(answer, *effect);
  return true;
}

bool QK_DropTarget::DragOver(uint32_t keyState, const QK_Point& point, uint32_t* effect) {
  if (!effect)
    return false;
  const int32_t answer =
      fReceiver ? fReceiver->DragOver(QK_DropData::Current(), point, Modifiers(keyState)) : 0;
  *effect = Answer(answer, *effect);
  return true;
}

void QK_DropTarget::DragLeave(const QK_Point& point, int32_t modifiers) {
  QK_DropData* drop = QK_DropData::Current();
  drop->fFlags = 0;
  if (fReceiver)
    fReceiver->DragOver(drop, point, modifiers);
  ReadDropData(nullptr, 0);
}

bool QK_DropTarget::Drop(const QK_DataObject* data, uint32_t keyState, const QK_Point& point,
                         uint32_t* effect) {
  if (!data || !effect)
    return false;
  ReadDropData(data, keyState);
  const int32_t answer =
      fReceiver ? fReceiver->Drop(QK_DropData::Current(), point, Modifiers(keyState)) : 0;
  *effect = Answer(answer, *effect);
  // The data object belongs to the drag, which ends here.
  QK_DropData::Current()->fDataObject = nullptr;
  return true;
}

uint32_t QK_DropTarget::DropFiles(const std::vector<std::string>& paths, const QK_Point& point) {
  QK_DataObject data;
  data.SetFiles(paths);
  uint32_t effect = QK_DROPEFFECT_COPY;
  DragEnter(&data, 0, point, &effect);
  effect = QK_DROPEFFECT_COPY;
  Drop(&data, 0, point, &effect);
  return effect;
}

uint32_t QK_DropTarget::DropText(const char* text, const QK_Point& point) {
  QK_DataObject data;
  data.SetText(text);
  uint32_t effect = QK_DROPEFFECT_COPY;
  DragEnter(&data, 0, point, &effect);
  effect = QK_DROPEFFECT_COPY;
  Drop(&data, 0, point, &effect);
  return effect;
}

QK_DragDecision QK_QueryContinueDrag(bool escapePressed, uint32_t keyState) {
  if (escapePressed)
    return QK_DRAG_CANCEL;
  if (keyState & QK_MK_LBUTTON)
    return QK_DRAG_CONTINUE;
  return QK_DRAG_DROP;
}
