#include "foundation/QK_JpegErrorExit.h"

#include <cstdlib>

jpeg_error_mgr* QK_JpegSetupErrorMgr(QK_JpegErrorMgr* mgr) {
  jpeg_error_mgr* err = jpeg_std_error(&mgr->pub);
  err->error_exit = QK_JpegErrorExit;
  mgr->armed = false;
  return err;
}

void QK_JpegErrorExit(j_common_ptr codec) {
  auto* mgr = reinterpret_cast<QK_JpegErrorMgr*>(codec->err);
  (*codec->err->output_message)(codec);
  if (!mgr->armed) {
    // A call outside QK_JpegTry has no frame to return to; jumping anyway would resume a
    // function that has already returned.
    std::fputs("libjpeg error outside a recovery point\n", stderr);
    std::abort();
  }
  mgr->armed = false;
  std::longjmp(mgr->recovery, 1);
}

bool QK_JpegTry(QK_JpegErrorMgr* mgr, void (*body)(void* data), void* data) {
  // Only trivially destructible state lives between setjmp and the jump, and what changes after
  // setjmp is read back through mgr, never through a local.
  if (setjmp(mgr->recovery) != 0)
    return false;
  mgr->armed = true;
  body(data);
  mgr->armed = false;
  return true;
}
