// A shared object whose initLibModule export is a data object, not a function.
extern "C" __attribute__((visibility("default"))) const unsigned char initLibModule[16] = {0xFF};
