// A shared object that lacks the plug-in export.
extern "C" __attribute__((visibility("default"))) int notTheEntry() {
  return 0;
}
