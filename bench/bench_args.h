// What every benchmark program does with its command line: --help prints the
// usage on standard output, and after Google Benchmark has taken its own
// --benchmark_* flags anything left that the program does not take is
// refused in one line, before anything is measured.
//
//   if (benchHelp(argc, argv, USAGE)) return 0;
//   benchmark::Initialize(&argc, argv);
//   if (!benchArgumentsTaken("bench_draw", argc, argv, nullptr)) return 2;
#pragma once

#include <cstdio>
#include <cstring>

// 1 when --help (or -h) is among the arguments: the usage, then the flags of
// Google Benchmark that the program takes too, on standard output.
inline int benchHelp(int argc, char** argv, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "-h") != 0) continue;
    std::printf("%s", usage);
    std::printf(
        "Google Benchmark's flags are taken too, among them --benchmark_filter=REGEX,\n"
        "--benchmark_repetitions=N, --benchmark_min_time=SECONDSs, --benchmark_report_aggregates_only=true,\n"
        "--benchmark_format=console|json|csv, --benchmark_out=FILE, --benchmark_color=auto|true|false.\n");
    return 1;
  }
  return 0;
}

// 1 when nothing is left after Google Benchmark took its flags; else one
// line naming the program, the first argument left and what it takes.
// `takes` is what the program takes of its own, or null for nothing.
inline int benchArgumentsTaken(const char* program, int argc, char** argv, const char* takes) {
  if (argc <= 1) return 1;
  if (takes)
    std::fprintf(stderr,
                 "%s: unknown argument \"%s\": it takes %s, and Google Benchmark's --benchmark_* flags (--help)\n",
                 program, argv[1], takes);
  else
    std::fprintf(stderr, "%s: unknown argument \"%s\": it takes only Google Benchmark's --benchmark_* flags (--help)\n",
                 program, argv[1]);
  return 0;
}
