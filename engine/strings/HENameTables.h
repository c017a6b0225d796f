// The name tables: internal names the engine knows in advance paired with the fixed name slots
// that hold their display names, and the look-ups between the two forms. Each operation hands a
// name its table does not know to the next link of its chain; true means *result holds the
// translation, false leaves it unchanged. Rows whose display slot is empty take no part.
#pragma once

#include "base/BString.h"

// Objects: special names, then content names, extra content names, standard names.
bool InternalToDisplayName(const char* name, BString* result);
bool InternalToDisplayContentName(const char* name, BString* result);
bool InternalToDisplayExtraContentName(const char* name, BString* result);
bool InternalToDisplayStandardName(const char* name, BString* result);
bool DisplayToInternalName(const char* name, BString* result);
bool DisplayToInternalContentName(const char* name, BString* result);
bool DisplayToInternalExtraContentName(const char* name, BString* result);
bool DisplayToInternalStandardName(const char* name, BString* result);

// Materials: material names, then extra material names.
bool InternalToDisplayMaterialName(const char* name, BString* result);
bool InternalToDisplayExtraMaterialName(const char* name, BString* result);
bool DisplayToInternalMaterialName(const char* name, BString* result);
bool DisplayToInternalExtraMaterialName(const char* name, BString* result);
