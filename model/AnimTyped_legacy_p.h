#pragma once
// AnimTyped - the legacy text block of a channel and its runtime JSON export. Included by the
// kinds' source files, which instantiate the template.

#include "model/AnimTyped.h"

#include "foundation/QK_IoStream.h"

#include <algorithm>
#include <cstring>
#include <new>

// Stores "Read error at line N. In code file F, line L." unless the stream holds an error
// already; always false.
bool LegacyReadError(QK_IoStream& stream, const char* file, int line);
#define KIVO_READ_FAIL(stream) LegacyReadError(stream, __FILE__, __LINE__)
// Stores "Unknown keyword: T at line N" unless the stream holds an error already; always false.
bool LegacyUnknownKeyword(QK_IoStream& stream, const char* token);

template <class Traits>
bool AnimTyped<Traits>::ReadLegacy(QK_IoStream& stream, bool, bool actionsOnly) {
  if (!actionsOnly) fKeyCount = 1;
  fRef = false;
  DeleteAllActions();
  const auto fail = [&](bool stored) {
    (void)stored;  // the first message stays; the enclosing readers only fail in turn
    fKeyCount = std::min(1, fKeyCapacity);
    fRef = false;
    DeleteAllActions();
    return false;
  };
  for (;;) {
    if (!stream.ReadToken(stream.fTokenSize, stream.fToken)) return fail(KIVO_READ_FAIL(stream));
    const char* token = stream.fToken;
    if (std::strcmp(token, "[") == 0) continue;
    if (!*token || std::strcmp(token, "]") == 0) break;
    if (std::strcmp(token, "ref") == 0) {
      bool ref = false;
      if (!stream.ReadBool(&ref)) return fail(KIVO_READ_FAIL(stream));
      fRef = ref;
    } else if (std::strcmp(token, "keys") == 0) {
      int32_t n = 0;
      // A negative count has no meaning and is a read error.
      if (!stream.ReadInt(&n) || n < 0) return fail(KIVO_READ_FAIL(stream));
      // Storage for a plausible count is made at once; a damaged block that claims millions of
      // keys gets its storage as the keys actually arrive, so it fails at the missing key
      // instead of filling memory first.
      constexpr int32_t kUpFront = 1 << 16;
      if (n > fKeyCapacity) {
        try {
          ReplaceKeyStorage(std::min(n, kUpFront));
        } catch (const std::bad_alloc&) {
          return fail(KIVO_READ_FAIL(stream));
        }
      }
      fKeyCount = std::min(n, fKeyCapacity);
      for (int32_t i = 0; i < n; ++i) {
        if (i >= fKeyCapacity) {
          try {
            ResizeKeyStorage(fKeyCapacity > n / 2 ? n : fKeyCapacity * 2);
          } catch (const std::bad_alloc&) {
            return fail(KIVO_READ_FAIL(stream));
          }
        }
        if (i >= fKeyCount) fKeyCount = i + 1;
        if (!stream.ReadInt(&fWhen[i])) return fail(KIVO_READ_FAIL(stream));
        if (!fInterp[i].ReadLegacy(stream, Traits::kBezierDims)) return fail(false);
        if (!Traits::ReadLegacyValue(stream, fValues[i])) return fail(KIVO_READ_FAIL(stream));
        InterpSetting& s = fInterp[i];
        if (stream.fVersion <= 15 && s.interpMode == INTERP_CYCLE) {
          if (s.val2 > -0.000001f)
            s.val2 += 1.0f;
          else
            s.val1 -= 1.0f;
        }
      }
    } else if (std::strcmp(token, "actions") == 0) {
      int32_t count = 0;
      const anim_detail::ReadDepth depth;
      if (!stream.ReadInt(&count) || depth.TooDeep()) return fail(KIVO_READ_FAIL(stream));
      for (int32_t i = 0; i < count; ++i) {
        AnimChannel* action = NewAction();
        ShareInterpolation(action);
        fActions.emplace_back(action);
        if (!stream.ReadString(action->fName)) return fail(KIVO_READ_FAIL(stream));
        if (!action->ReadLegacy(stream, false, false)) return fail(false);
      }
    } else if (Traits::kType != CHANNEL_VEC3) {
      // The 3D vector channel skips tokens it does not know; every other kind stops.
      return fail(LegacyUnknownKeyword(stream, token));
    }
  }
  if (stream.IsFileBased()) MakeKeyframesConsistent(true);
  SyncActionFirstValues();
  SetCurFrame(fCurFrame);
  return true;
}

template <class Traits>
void AnimTyped<Traits>::WriteLegacy(QK_IoStream& stream, bool withActions, bool actionsOnly) {
  SyncSplitBack();
  SyncActionFirstValues();
  const bool toFile = stream.IsFileBased();
  std::vector<AnimChannel*> written;
  for (auto& action : fActions)
    if (!toFile || action->Duration() > 0) written.push_back(action.get());
  const auto line = [&](const char* text) {
    stream.WriteIndent();
    stream.WriteText(text);
  };
  line("[");
  stream.WriteNewline();
  ++stream.fIndent;
  if (!actionsOnly) {
    if (stream.fVersion > 46) {
      line(fRef ? "ref true" : "ref false");
      stream.WriteNewline();
    }
    line("keys ");
    stream.WriteInt(fKeyCount);
    stream.WriteNewline();
    ++stream.fIndent;
    for (int32_t i = 0; i < fKeyCount; ++i) {
      stream.WriteIndent();
      stream.WriteInt(fWhen[i]);
      stream.WriteText(" ");
      fInterp[i].WriteLegacy(stream, Traits::kBezierDims, *this, toFile);
      Traits::WriteLegacyValue(stream, fValues[i]);
      stream.WriteNewline();
    }
    --stream.fIndent;
  }
  if (withActions && !written.empty()) {
    line("actions ");
    stream.WriteInt(static_cast<int32_t>(written.size()));
    stream.WriteNewline();
    ++stream.fIndent;
    for (AnimChannel* action : written) {
      stream.WriteIndent();
      stream.WriteQuotedString(action->Name());
      stream.WriteNewline();
      action->WriteLegacy(stream, false, false);
    }
    --stream.fIndent;
  }
  if (stream.fIndent > 0) --stream.fIndent;
  line("]");
  stream.WriteNewline();
}

template <class Traits>
void AnimTyped<Traits>::WriteRuntimeJSON(QK_IoStream& stream, QK_Message*) {
  // Colour channels export nothing; their owners leave the member out.
  if constexpr (Traits::kType == CHANNEL_COLOR) {
    return;
  } else {
    if (stream.fReading) return;
    const auto raw = [&](const char* text) { stream.Write(text, static_cast<int32_t>(std::strlen(text))); };
    raw("{\"_qkType_\":");
    stream.WriteJSONString(Traits::Name());
    raw(",\\\n\"when\":[");
    for (int32_t i = 0; i < fKeyCount; ++i) {
      if (i) raw(",");
      stream.WriteInt(fWhen[i]);
    }
    raw("],\\\n\"val\":[");
    for (int32_t i = 0; i < fKeyCount; ++i) {
      if (i) raw(",");
      Traits::WriteRuntimeValue(stream, fValues[i]);
    }
    raw("],\\\n\"interp\":[");
    for (int32_t i = 0; i < fKeyCount; ++i) {
      if (i) raw(",");
      raw("{\"mode\":");
      stream.WriteInt(fInterp[i].interpMode);
      raw(",\"hold\":");
      stream.WriteInt(fInterp[i].hold);
      raw(",\"val1\":");
      stream.WriteFloat(fInterp[i].val1);
      raw(",\"val2\":");
      stream.WriteFloat(fInterp[i].val2);
      raw("}");
    }
    raw("]}");
  }
}
