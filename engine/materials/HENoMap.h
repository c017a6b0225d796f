#pragma once
// Texture file texts that name no map.

// True for null or empty, ":", ":NO_MAP", "NO_MAP", and a text beginning with a colon followed
// by a double quote, directly or after one blank.
bool HEIsNoMapName(const char* text);
