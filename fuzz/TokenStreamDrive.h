#pragma once
// Drives a token stream with the reads a document loader makes, in an order chosen by the input's
// first bytes, until the stream ends. Shared by the file and memory stream targets.

#include "foundation/QK_IoStream.h"
#include "foundation/QK_Path.h"
#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_String.h"

#include <cstdint>

namespace kivo_fuzz {

// The plan is up to 8 bytes; every read that does not move the stream is followed by one
// ReadChar, so the walk always ends.
inline void DriveTokenStream(QK_IoStream& s, const uint8_t* plan, size_t planSize) {
  char small[8], text[300];
  QK_String str;
  QK_Path path;
  QK_Point p;
  QK_Rect r;
  QK_Vector2 v2;
  QK_Vector3 v3;
  rgb_color color;
  QK_ColorVector cv;
  int32_t i;
  uint32_t u;
  float f;
  bool b;
  char c;
  if (planSize == 0) return;
  s.fReading = true;
  s.fVersion = plan[0];
  for (uint32_t step = 0; step < (1u << 22) && !s.AtEnd(); ++step) {
    const int32_t before = s.Position();
    switch (plan[step % planSize] % 22) {
      case 0: s.ReadInt(&i); break;
      case 1: s.ReadUInt(&u); break;
      case 2: s.ReadFloat(&f); break;
      case 3: s.ReadBool(&b); break;
      case 4: s.ReadToken(sizeof small, small); break;
      case 5: s.ReadToken(sizeof text, text); break;
      case 6: s.ReadQuotedString(sizeof small, small); break;
      case 7: s.ReadQuotedString(sizeof text, text); break;
      case 8: s.ReadLine(sizeof text, text); break;
      case 9: s.ReadString(str); break;
      case 10: s.ReadPath(path); break;
      case 11: s.ReadPoint(p); break;
      case 12: s.ReadRect(r); break;
      case 13: s.ReadVector2(v2); break;
      case 14: s.ReadVector3(v3); break;
      case 15: s.ReadColor(color); break;
      case 16: s.ReadColorVector(cv); break;
      case 17: s.SkipLine(); break;
      case 18: s.SkipToChar('"'); break;
      case 19: s.ReadBytes(text, 7); break;
      case 20: s.SkipToChar('\n'); break;
      case 21:  // a look-ahead, then the token read for real
        s.SavePosition();
        s.ReadToken(sizeof text, text);
        s.RestorePosition();
        s.ReadToken(sizeof text, text);
        break;
    }
    if (s.Position() == before && !s.ReadChar(&c)) break;
  }
  // Once, as an error report does: it counts from the start.
  s.CountLines();
}

}  // namespace kivo_fuzz
