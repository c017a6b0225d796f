// BAlert - the host's alert object, through which the engine talks to the user. Without one the
// engine stays silent and takes the answer 0.
#pragma once

#include <cstdint>

// Responses and types are 1, 2, or 0 for anything else.
class BAlert {
public:
  virtual ~BAlert() = default;
  virtual int32_t Show(int32_t type, int32_t table, int32_t index, int64_t extra);
  virtual int32_t ShowText(int32_t type, int32_t number, const char* text);
  virtual int32_t YesNo(int32_t table, int32_t index);
  virtual int32_t OkCancel(int32_t table, int32_t index);
  virtual void Ok(int32_t table, int32_t index);
};

// Installs the alert object (not owned) and returns the previous one; null keeps the current.
BAlert* BSetAlertObject(BAlert* alert);
int32_t BShowAlert(int32_t type, int32_t table, int32_t index, int64_t extra);
int32_t BShowAlertMessage(int32_t type, int32_t number, const char* text);
void BShowAlertText(const char* text);
// A length-prefixed text (first byte the length).
void BShowAlertPascal(const unsigned char* text);
int32_t BAlertYesNo(int32_t table, int32_t index);
int32_t BAlertOkCancel(int32_t table, int32_t index);
void BAlertOk(int32_t table, int32_t index);
