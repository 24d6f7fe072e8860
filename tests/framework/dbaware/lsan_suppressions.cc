// Allocations the system's font configuration library keeps for the life of the process are
// not ours to free; leak checking ignores them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6Gui.so\n";
}
