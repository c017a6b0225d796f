#include "plugins/media/MPMediaPreset.h"

#include "plugins/media/MPMediaPlugin.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

// ==== Elements ====

MPMediaPresetElement::MPMediaPresetElement(MPMediaPresetElement* parent, const char* name)
    : fName(name ? name : ""), fParent(parent) {
  if (parent)
    parent->AddChild(this);
}

MPMediaPresetElement* MPMediaPresetElement::GetChild(uint64_t index) {
  return index < fChildren.size() ? fChildren[index] : nullptr;
}

const char* MPMediaPresetElement::GetAttributeName(uint64_t index) {
  return index < fAttributes.size() ? fAttributes[index].first.Text() : "";
}

const char* MPMediaPresetElement::GetAttributeValue(uint64_t index) {
  return GetAttribute(GetAttributeName(index));
}

const char* MPMediaPresetElement::GetAttribute(const char* name) {
  MPString wanted(name);
  for (auto& attribute : fAttributes)
    if (attribute.first.Length() == wanted.Length() && attribute.first.CompareNoCase(name) == 0)
      return attribute.second.Text();
  return "";
}

void MPMediaPresetElement::RemoveChild(uint64_t index) {
  if (index < fChildren.size())
    fChildren.erase(fChildren.begin() + long(index));
}

// ==== Presets ====

namespace {

std::mutex gRegistryLock;
// Never destroyed, and not on the heap: the module's static plug-in may give up its presets
// after the other statics are gone, and by then the set is empty.
std::set<const BMediaPreset*>& registry() {
  alignas(std::set<const BMediaPreset*>) static unsigned char storage[sizeof(
      std::set<const BMediaPreset*>)];
  static auto* presets = new (storage) std::set<const BMediaPreset*>;
  return *presets;
}

}  // namespace

MPMediaPreset::MPMediaPreset() {
  std::lock_guard<std::mutex> hold(gRegistryLock);
  registry().insert(this);
}

MPMediaPreset::MPMediaPreset(const MPMediaPreset& other)
    : fFilePath(other.fFilePath),
      fElements(other.fElements),
      fOptions(other.fOptions),
      fCurrent(other.fCurrent),
      fPlugin(other.fPlugin) {
  std::lock_guard<std::mutex> hold(gRegistryLock);
  registry().insert(this);
}

MPMediaPreset::~MPMediaPreset() {
  std::lock_guard<std::mutex> hold(gRegistryLock);
  registry().erase(this);
}

MPMediaPreset* MPMediaPreset::Cast(BMediaPreset* preset) {
  std::lock_guard<std::mutex> hold(gRegistryLock);
  return preset && registry().count(preset) ? static_cast<MPMediaPreset*>(preset) : nullptr;
}

const char* MPMediaPreset::GetAttribute(const char* name) {
  MPMediaPresetElement* element = FindElement("MediaPreset");
  return element ? element->GetAttribute(name) : "";
}

const char* MPMediaPreset::GetVideoAttribute(const char* name) {
  MPMediaPresetElement* element = FindElement("MediaPreset/video");
  return element ? element->GetAttribute(name) : "";
}

const char* MPMediaPreset::GetAudioAttribute(const char* name) {
  MPMediaPresetElement* element = FindElement("MediaPreset/audio");
  return element ? element->GetAttribute(name) : "";
}

BMediaPresetOption* MPMediaPreset::GetOption(uint64_t index) {
  return index < fOptions.size() ? fOptions[index].get() : nullptr;
}

BMediaPlugin* MPMediaPreset::GetPlugin() {
  return fPlugin;
}

BMediaPlugin* MPMediaPreset::SetPlugin(BMediaPlugin* plugin) {
  fPlugin = MPMediaPlugin::Cast(plugin);
  return fPlugin;
}

BMediaFile* MPMediaPreset::OpenFile(const char* path, int32_t mode, uint32_t flags,
                                    const char* optionText) {
  if (!fPlugin)
    return nullptr;
  BMediaFile* file = fPlugin->OpenFile(path, mode, flags, optionText);
  if (file && !file->SetPreset(this)) {
    file->Release();
    return nullptr;
  }
  return file;
}

void MPMediaPreset::Reset() {
  fElements.clear();
  fCurrent = nullptr;
}

MPMediaPresetElement* MPMediaPreset::FindElement(const char* path) {
  if (fElements.empty() || !path || !*path)
    return nullptr;
  MPMediaPresetElement* element = fElements.front().get();
  MPString rest = MPString(path).AfterFirst('/');
  bool more = MPString(path).Find("/") >= 0;
  while (more && element) {
    MPString segment = rest.BeforeFirst('/');
    more = rest.Find("/") >= 0;
    rest = rest.AfterFirst('/');
    MPMediaPresetElement* found = nullptr;
    for (uint64_t i = 0; i < element->GetChildCount() && !found; ++i)
      if (segment.Equals(element->GetChild(i)->GetName()))
        found = element->GetChild(i);
    element = found;
  }
  return element;
}

MPMediaPresetElement* MPMediaPreset::BeginElement(const char* name) {
  auto element = std::make_shared<MPMediaPresetElement>(fCurrent, name);
  fElements.push_back(element);
  fCurrent = element.get();
  return fCurrent;
}

void MPMediaPreset::EndElement(const char* name) {
  if (fCurrent && name && std::strcmp(fCurrent->GetName(), name) == 0)
    fCurrent = fCurrent->GetParent();
}

void MPMediaPreset::AddOption(BMediaPresetOption* option) {
  if (option)
    fOptions.emplace_back(option);
}

bool MPMediaPreset::Validate() {
  return !fElements.empty() && ValidateElement(fElements.front().get());
}

bool MPMediaPreset::ValidateElement(MPMediaPresetElement* element) {
  if (!CheckRequiredOSVersion(element))
    return false;
  std::vector<uint64_t> failing;
  for (uint64_t i = 0; i < element->GetChildCount(); ++i)
    if (!ValidateElement(element->GetChild(i)))
      failing.push_back(i);
  for (auto it = failing.rbegin(); it != failing.rend(); ++it)
    element->RemoveChild(*it);
  return failing.empty() || element->GetChildCount() > 0;
}

bool MPMediaPreset::CheckRequiredOSVersion(MPMediaPresetElement* element) {
  MPString text(element->GetAttribute("requiredosversion"));
  if (text.Length() == 0 || text.Find(".") < 0)
    return true;
  int32_t major = 0, minor = 0;
  if (!text.BeforeLast('.').ParseULong(&major) || !text.AfterLast('.').ParseULong(&minor))
    return true;
  const int32_t systemMajor = kMPSystemVersion >> 16, systemMinor = kMPSystemVersion & 0xFFFF;
  return !(uint32_t(systemMajor) < uint32_t(major) ||
           (systemMajor == major && uint32_t(systemMinor) < uint32_t(minor)));
}

bool MPMediaPreset::ParseBitrate(const char* text, int32_t* out) {
  if (!out)
    return false;
  *out = 0;
  MPString value(text);
  int32_t number = 0;
  if (value.Length() == 0)
    return false;
  if (value.ParseULong(&number)) {
    *out = number;
  } else if (value.Length() > 4 && std::strcmp(value.Text() + value.Length() - 4, "kbps") == 0 &&
             value.Left(value.Length() - 4).ParseULong(&number)) {
    int64_t bits = int64_t(number) * 1000;
    *out = bits > INT32_MAX || bits < 0 ? 0 : int32_t(bits);
  }
  return *out != 0;
}

bool MPMediaPreset::GetVideoBitrate(int32_t* out) {
  return ParseBitrate(GetVideoAttribute("bitrate"), out);
}

bool MPMediaPreset::GetAudioBitrate(int32_t* out) {
  return ParseBitrate(GetAudioAttribute("bitrate"), out);
}

bool MPMediaPreset::GetFrameRate(double* out) {
  if (!out)
    return false;
  *out = 0.0;
  MPString text(GetVideoAttribute("framerate"));
  double rate = 0.0;
  if (text.Length() == 0 || !text.ParseDouble(&rate))
    return false;
  *out = rate;
  return rate != 0.0;
}

bool MPMediaPreset::GetSize(int32_t* width, int32_t* height) {
  if (!width || !height)
    return false;
  *width = *height = 0;
  const char* text = GetVideoAttribute("size");
  if (!*text)
    return false;
  unsigned long w = 0, h = 0;
  if (std::sscanf(text, "%lux%lu", &w, &h) != 2)
    return false;
  *width = w > 0x7FFFFFFF ? 0 : int32_t(w);
  *height = h > 0x7FFFFFFF ? 0 : int32_t(h);
  return *width != 0 && *height != 0;
}

// ==== Preset files ====

void MPMediaPresetFile::StartElement(const char* name, const char** attributes) {
  if (std::strcmp(name, "Presets") == 0)
    return;
  if (++fDepth > kMaxDepth || fWorking.ElementCount() >= kMaxElements) {
    fTooLarge = true;
    return;
  }
  if (std::strcmp(name, "MediaPreset") == 0)
    fWorking.SetFilePath(fPath.Text());
  MPMediaPresetElement* element = fWorking.BeginElement(name);
  for (const char** a = attributes; a && a[0] && a[1]; a += 2)
    element->AddAttribute({MPString(a[0]), MPString(a[1])});
}

void MPMediaPresetFile::EndElement(const char* name) {
  if (std::strcmp(name, "Presets") == 0)
    return;
  --fDepth;
  fWorking.EndElement(name);
  if (std::strcmp(name, "MediaPreset") == 0) {
    if (fWorking.Validate())
      fPresets.push_back(std::make_unique<MPMediaPreset>(fWorking));
    fWorking.Reset();
  }
}

void MPMediaPresetFile::CharacterData(const char*, int) {
  // Text content is not part of a preset.
}

namespace {

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* file = static_cast<MPMediaPresetFile*>(user);
  file->StartElement(name, attributes);
}

void XMLCALL on_end(void* user, const XML_Char* name) {
  static_cast<MPMediaPresetFile*>(user)->EndElement(name);
}

void XMLCALL on_text(void* user, const XML_Char* text, int length) {
  static_cast<MPMediaPresetFile*>(user)->CharacterData(text, length);
}

void XMLCALL on_entity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<MPMediaPresetFile*>(user)->RefuseEntities();
}

}  // namespace

void MPMediaPresetFile::RefuseEntities() {
  fTooLarge = true;
  XML_StopParser(static_cast<XML_Parser>(fParser), XML_FALSE);
}

bool MPMediaPresetFile::Parse() {
  FILE* file = MPOpenFile(fPath, "rb");
  if (!file)
    return false;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) {
    std::fclose(file);
    return false;
  }
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, on_start, on_end);
  XML_SetCharacterDataHandler(parser, on_text);
  // Preset files declare no entities: a declaration (the way to blow text up) ends the parse.
  fParser = parser;
  XML_SetEntityDeclHandler(parser, on_entity);
  bool ok = false;
  long total = 0;
  char buffer[512];
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, file);
    total += long(n);
    bool last = n < sizeof buffer;
    if (total > kMaxFileSize) {
      std::fprintf(stderr, "%s at line %ld\n", "preset file too large",
                   long(XML_GetCurrentLineNumber(parser)));
      break;
    }
    if (XML_Parse(parser, buffer, int(n), last) == XML_STATUS_ERROR && !fTooLarge) {
      std::fprintf(stderr, "%s at line %ld\n", XML_ErrorString(XML_GetErrorCode(parser)),
                   long(XML_GetCurrentLineNumber(parser)));
      break;
    }
    if (fTooLarge) {
      std::fprintf(stderr, "%s at line %ld\n", "preset elements nest too deep, too many or declare entities",
                   long(XML_GetCurrentLineNumber(parser)));
      break;
    }
    if (last) {
      ok = true;
      break;
    }
  }
  XML_ParserFree(parser);
  std::fclose(file);
  return ok;
}
