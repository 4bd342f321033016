#pragma once
// The main of a chart benchmark program: an offscreen application around Google Benchmark's run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

namespace lu::bench {

// Runs the registered benchmarks with the reporter (nullptr: the console's), after `prepare`;
// 1 for an option Google Benchmark does not know, else 0.
inline int RunOffscreenBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr,
                                  const std::function<void()>& prepare = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace lu::bench
