// log for Linux x86-64 plug-ins that must load with glibc 2.28 (RHEL 8, the
// oldest Linux that MATLAB releases of today support).
//
// glibc 2.29 gave log a new symbol version, log@GLIBC_2.29, without the old
// error-handling wrapper; a plug-in linked against a newer glibc needs that
// version and fails to load on 2.28. The plug-ins are linked with
// -Wl,--wrap=log, so their calls of log land here, and this calls the
// version every x86-64 glibc has, log@GLIBC_2.2.5. That version runs the
// same computation (the same code, chosen by processor the same way) for
// every argument but the negative ones, -Inf included, where its wrapper
// returns a positive NaN; the new log returns the NaN of the invalid
// operation, (x - x) / (x - x), which is negative on x86-64. That case is
// computed here the same way, so every result has the new log's bits
// (tests/release checks that over 8388608 arguments and the special values).
extern "C" double mexkit_log_glibc_2_2_5(double);
__asm__(".symver mexkit_log_glibc_2_2_5, log@GLIBC_2.2.5");

extern "C" __attribute__((visibility("hidden"))) double __wrap_log(double x) {
    if (x < 0) return (x - x) / (x - x);
    return mexkit_log_glibc_2_2_5(x);
}
