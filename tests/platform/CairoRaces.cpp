// Cairo is not built with ThreadSanitizer: it recycles its contexts through lock-free pools and
// counts references with atomics the sanitizer does not see, so what its own code copies looks
// unordered between threads. Races in the platform's code are still reported.
// ThreadSanitizer reads these at start-up; other builds ignore them.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libcairo.so\n";
}
