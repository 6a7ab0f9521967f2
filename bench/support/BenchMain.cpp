// Shared main() of the benchmarks: a Qt core application around Google Benchmark
// (the remote client's sockets want one).
#include <QCoreApplication>

#include "appserver/Server.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // As tenvoro-appserver does (the benchmarks run its server in process).
    tv::appserver::Server::tuneHeap();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
