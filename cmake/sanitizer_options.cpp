// Built into every program of the sanitizer build: the defaults its runtime
// reads before the environment's ASAN_OPTIONS.
//
// intercept_tls_get_addr=0: the runtime guesses the bounds of each dynamic TLS
// block (the GL driver's, loaded at run time) from a header it expects 16
// bytes before a block that starts 16 bytes into a page. Today's C library
// takes those blocks from malloc, so such a block has the allocator's own
// chunk header there instead, and the guess is a wild range; the leak check
// at exit then reads it and its tracer dies on SIGSEGV ("Tracer caught signal
// 11" after a "DTLS" line). Whether a block lands on such an address depends
// on the heap's layout, so it came and went with the data files present.
// Without the interception those blocks are not scanned as roots, which can
// only add leak reports, never hide one.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
