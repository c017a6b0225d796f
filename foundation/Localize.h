#pragma once

// Localized user-visible text. `keyAndDefault` is a key path, "=" and the default text
// ("/Strings/OK=OK"): the answer is the entry of the current string table for the key, or the
// default when the table has none (the whole text when it holds no "="). The result lives in a
// ring of 128 strings and stays valid until 128 further look-ups; copy it to keep it. Safe to
// call from any thread.
const char* Localize(const char* keyAndDefault);

// Sets (or, with a null text, removes) one entry of the string table; `key` is the key path
// ("/Strings/OK").
void QK_SetLocalizedString(const char* key, const char* text);
// Empties the string table, so every look-up answers its default.
void QK_ClearLocalizedStrings();
