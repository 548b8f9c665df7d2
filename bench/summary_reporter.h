// The console report of Google Benchmark followed by a table of the iteration rates: each kernel
// against the scalar loop on the same view and the fastest kernel against the comparison loop,
// each thread count against one thread.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace quorrals {

// The counter every benchmark here reports: escape iterations performed, as a rate.
inline constexpr const char* kIterationsCounter = "iterations";
// The variant name of the comparison loop among the kernels (Kernel/view/peer).
inline constexpr const char* kPeerVariant = "peer";

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    // A benchmark named Group/view/variant and its iterations per second.
    struct Figure {
        std::string group;
        std::string view;
        std::string variant;
        double rate;
    };
    void Record(const std::string& name, double rate);
    const Figure* Find(const std::string& group, const std::string& view, const std::string& variant) const;
    void PrintKernels(std::ostream& out) const;
    void PrintRenderer(std::ostream& out) const;

    std::vector<Figure> figures;
};

}  // namespace quorrals
