#pragma once
// The error exit of the image readers that run libjpeg (JPEG, and its GIF, BMP and Targa sample
// readers). libjpeg's own error exit ends the process; this one reports the error and returns to
// the reader, so a damaged file makes the open fail.
//
// Every sequence of libjpeg calls runs inside QK_JpegTry, which sets a fresh recovery point for
// it, so an error never jumps to a point whose frame has already returned:
//
//   QK_JpegErrorMgr err;
//   jpeg_decompress_struct cinfo;
//   cinfo.err = QK_JpegSetupErrorMgr(&err);
//   if (!QK_JpegTry(&err, read_header, &cinfo)) { jpeg_destroy_decompress(&cinfo); ... }
//
// The function given to QK_JpegTry is left by longjmp on an error, so it must hold no C++ object
// with a destructor (plain records and pointers only).

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg's standard error manager followed by the recovery point; the codec's err pointer points
// at the start of this record.
struct QK_JpegErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf recovery;
  bool armed; // a recovery point is live (inside QK_JpegTry)
};

// Fills the standard error manager, installs QK_JpegErrorExit and returns the pointer to give the
// codec object's err field.
jpeg_error_mgr* QK_JpegSetupErrorMgr(QK_JpegErrorMgr* mgr);

// The error exit: writes the library's message line to standard error and jumps back to the
// recovery point of the running QK_JpegTry. Never returns.
[[noreturn]] void QK_JpegErrorExit(j_common_ptr codec);

// Runs body(data) with a recovery point. False when libjpeg or a reader reported a fatal error
// (the codec must then be destroyed); true when the body returned normally.
[[nodiscard]] bool QK_JpegTry(QK_JpegErrorMgr* mgr, void (*body)(void* data), void* data);
