// The media open flags: one process-wide value that the movie texture source hands to the media
// plug-ins when it opens a movie. The media plug-in scan stores its flags argument here; the
// engine never interprets the bits.
#pragma once

#include <cstdint>

void BSetMediaOpenFlags(int32_t flags);
int32_t BGetMediaOpenFlags();
