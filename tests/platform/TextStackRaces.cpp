// The text stack is not built with ThreadSanitizer: pango matches fonts on a worker thread of its
// own and hands the results to the drawing thread through glib's futex-based locks, which the
// sanitizer does not see. ThreadSanitizer reads these at start-up; other builds ignore them.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libglib-2.0.so\n"
           "race:libpango-1.0.so\n";
}
