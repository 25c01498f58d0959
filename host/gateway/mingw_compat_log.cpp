// log for the MinGW-w64 plug-ins (.mexw64): the same bits as glibc's log on
// x86-64 for every argument.
//
// MinGW-w64's log returns a constant positive NaN (0x7ff8...) for a negative
// argument, -Inf and the negative subnormals included; glibc's computes the
// NaN of the invalid operation, (x - x) / (x - x), which is the processor's
// default NaN (0xfff8... on x86-64). For every other argument the two agree
// on the special values (+-0, +Inf, NaN in, NaN out). The plug-ins are linked
// with -Wl,--wrap=log (cmake/exact_flags.txt, mingw_plugin_link), so that
// each call of log in them, in every path of pairwiseWeights mode 3, lands
// here: a negative argument gets the default NaN, any other goes to
// MinGW-w64's own log.
extern "C" double __real_log(double);

extern "C" double __wrap_log(double x) {
    if (x < 0) return (x - x) / (x - x);
    return __real_log(x);
}
