// InterpSetting - fields 2 to 10 of a legacy key line.

#include "model/AnimChannel.h"

#include "foundation/QK_IoStream.h"

#include <algorithm>
#include <string>

// The source file as the repository names it ("model/AnimVal.cpp"), not the build machine's path.
static std::string source_name(const char* file) {
  const std::string path = file ? file : "";
  const size_t at = path.rfind("/model/");
  if (at != std::string::npos) return path.substr(at + 1);
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool LegacyReadError(QK_IoStream& stream, const char* file, int line) {
  if (stream.fErrorText.IsEmpty()) {
    const QK_String text = QK_String::Format("Read error at line %d. In code file %s, line %d.",
                                             stream.CountLines(), source_name(file).c_str(), line);
    stream.fErrorText = text;
  }
  return false;
}

bool LegacyUnknownKeyword(QK_IoStream& stream, const char* token) {
  if (stream.fErrorText.IsEmpty())
    stream.fErrorText = QK_String::Format("Unknown keyword: %s at line %d", token, stream.CountLines());
  return false;
}

int32_t StoredPoseIndex(InterpSetting& s, AnimChannel& owner, bool toFile);

bool InterpSetting::ReadLegacy(QK_IoStream& stream, int dims) {
  const int32_t version = stream.fVersion;
  if (!stream.ReadInt(&interpMode) || !stream.ReadFloat(&val1) || !stream.ReadFloat(&val2))
    return LegacyReadError(stream, __FILE__, __LINE__);
  if (interpMode == INTERP_BEZIER && version >= 37) {
    for (int i = 0; i < dims && i < 3; ++i)
      if (!stream.ReadFloat(&bezierOutAngle[i]) || !stream.ReadFloat(&bezierInAngle[i]) ||
          !stream.ReadFloat(&bezierOutPercentage[i]) || !stream.ReadFloat(&bezierInPercentage[i]))
        return LegacyReadError(stream, __FILE__, __LINE__);
  }
  if (version >= 35 && !stream.ReadInt(&interval)) return LegacyReadError(stream, __FILE__, __LINE__);
  if (version >= 34 && !stream.ReadInt(&hold)) return LegacyReadError(stream, __FILE__, __LINE__);
  if (version >= 40) {
    int32_t on = 0;
    if (!stream.ReadInt(&on)) return LegacyReadError(stream, __FILE__, __LINE__);
    stagger = on != 0;
  }
  if (version >= 36 && !stream.ReadInt(&tags)) return LegacyReadError(stream, __FILE__, __LINE__);
  if (!stream.IsFileBased()) {
    int32_t f = 0;
    if (!stream.ReadInt(&f)) return LegacyReadError(stream, __FILE__, __LINE__);
    flags = static_cast<uint8_t>(std::min(std::max(f, 0), 255));
  }
  return true;
}

void InterpSetting::WriteLegacy(QK_IoStream& stream, int dims, AnimChannel& owner, bool toFile) {
  if (interpMode == INTERP_POSE) {
    const int32_t index = StoredPoseIndex(*this, owner, toFile);
    stream.WriteInt(interpMode);
    stream.WriteText(" ");
    stream.WriteInt(index);
  } else {
    stream.WriteInt(interpMode);
    stream.WriteText(" ");
    stream.WriteFloat(val1);
  }
  stream.WriteText(" ");
  stream.WriteFloat(val2);
  stream.WriteText(" ");
  // Each field is written from the version at which the reader starts to read it, so a block
  // written for an older version reads back at that version.
  const int32_t version = stream.fVersion;
  if (interpMode == INTERP_BEZIER && version >= 37) {
    for (int i = 0; i < dims && i < 3; ++i) {
      for (float v : {bezierOutAngle[i], bezierInAngle[i], bezierOutPercentage[i], bezierInPercentage[i]}) {
        stream.WriteFloat(v);
        stream.WriteText(" ");
      }
    }
  }
  if (version >= 35) {
    stream.WriteInt(interval);
    stream.WriteText(" ");
  }
  if (version >= 34) {
    stream.WriteInt(hold);
    stream.WriteText(" ");
  }
  if (version >= 40) {
    stream.WriteInt(stagger ? 1 : 0);
    stream.WriteText(" ");
  }
  if (version >= 36) {
    stream.WriteInt(tags);
    stream.WriteText(" ");
  }
  if (!toFile) {
    stream.WriteInt(flags);
    stream.WriteText(" ");
  }
}
