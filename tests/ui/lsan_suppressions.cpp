// Fontconfig keeps its font caches (and pango's font-sorting thread its results), and D-Bus (used
// by SDL on a desktop) its connection data, until the process ends; the leak checker of the
// sanitizer pass is told so. Leaks of our own code, pango layouts included, are still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libdbus-1.so\n";
}
