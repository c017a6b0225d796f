#pragma once
// AnimTyped - the JSON channel object. Included by the kinds' source files, which instantiate
// the template.

#include "model/AnimTyped.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"

template <class Traits>
void AnimTyped<Traits>::WriteJSON(KivoDocWriter& writer, bool withActions, bool actionsOnly) {
  SyncSplitBack();
  writer.StartObject();
  writer.WriteStringMember("type", Traits::JSONType());
  SyncActionFirstValues();
  const bool fileMode = writer.HasDocumentPath();
  std::vector<AnimChannel*> written;
  for (auto& action : fActions)
    if (!fileMode || action->Duration() > 0) written.push_back(action.get());
  if (!actionsOnly) {
    writer.WriteBoolMember("ref", fRef);
    writer.WriteBoolMember("mute", fMuted);
    writer.WriteArray("when", [&](KivoDocWriter& w) {
      for (int32_t i = 0; i < fKeyCount; ++i) w.WriteInt(fWhen[i]);
    });
    writer.WriteArray("val", [&](KivoDocWriter& w) {
      for (int32_t i = 0; i < fKeyCount; ++i) Traits::WriteJSONValue(w, fValues[i]);
    });
    writer.WriteArray("interp", [&](KivoDocWriter& w) {
      for (int32_t i = 0; i < fKeyCount; ++i) fInterp[i].WriteJSON(w, Traits::kBezierDims, *this, fileMode);
    });
    WriteSplitJSON(writer, withActions);
  }
  if (withActions && !written.empty()) {
    writer.WriteArray("actions", [&](KivoDocWriter& w) {
      for (AnimChannel* action : written) {
        w.StartObject();
        w.WriteStringMember("name", action->Name());
        w.Key("pose");
        action->WriteJSON(w, false, false);
        w.EndObject();
      }
    });
  }
  writer.EndObject();
}

template <class Traits>
bool AnimTyped<Traits>::ReadJSON(KivoDocReader& reader, bool withActions, bool actionsOnly) {
  const bool fileMode = reader.HasDocumentPath();
  if (!actionsOnly) {
    fKeyCount = 1;
    DeleteAllActions();
    const int32_t n = static_cast<int32_t>(reader.ArraySize("when"));
    if (n > fKeyCapacity) ReplaceKeyStorage(n);
    fKeyCount = n;
    reader.ReadBool("ref", &fRef, false);
    reader.ReadBool("mute", &fMuted, false);
    // Elements beyond the key count that "when" gives are ignored.
    reader.ReadArray("when", false, [&](uint32_t i) {
      int32_t w = 0;
      reader.ValueAsInt(&w);
      if (static_cast<int32_t>(i) < n) fWhen[i] = w;
    });
    reader.ReadArray("val", false, [&](uint32_t i) {
      if (static_cast<int32_t>(i) < n)
        Traits::ReadJSONValue(reader, fValues[i]);
      else {
        V scratch = Traits::Spare();
        Traits::ReadJSONValue(reader, scratch);
      }
    });
    reader.ReadArray("interp", false, [&](uint32_t i) {
      InterpSetting scratch;
      InterpSetting& s = static_cast<int32_t>(i) < n ? fInterp[i] : scratch;
      reader.ReadCurrentObject(false, [&] { s.ReadJSON(reader, Traits::kBezierDims); });
    });
    ReadSplitJSON(reader, withActions);
  } else {
    DeleteAllActions();
  }
  // Actions nested deeper than any writer of ours nests them are left unread.
  const anim_detail::ReadDepth depth;
  if (!depth.TooDeep()) reader.ReadArray("actions", false, [&](uint32_t) {
    reader.ReadCurrentObject(false, [&] {
      std::unique_ptr<AnimChannel> action(NewAction());
      const char* name = nullptr;
      if (reader.ReadString("name", &name, false)) action->SetName(name);
      if (reader.ReadObject("pose", false, [&] { action->ReadJSON(reader, false, false); }))
        fActions.push_back(std::move(action));
    });
  });
  if (fileMode) MakeKeyframesConsistent(true);
  SyncActionFirstValues();
  SetCurFrame(fCurFrame);
  return true;
}
