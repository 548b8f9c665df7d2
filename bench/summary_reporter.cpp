/*
 * Gathers iteration rates while the benchmark library reports its runs, and prints them as tables
 * at the end. ReportRuns lets the console show each batch, then hands the chosen rates to Record,
 * which files them in figures. Finalize reads that list back through PrintKernels and
 * PrintRenderer. The list keeps the order of first arrival, so rows, columns and the kernel taken
 * as fastest all depend on the order in which benchmarks are reported.
 */
#include "bench/summary_reporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace quorrals {

namespace {

std::string Rate(double rate, double reference) {
    char text[64];
    // A reference of 0 means there is nothing to compare with, so the ratio is left out. A rate of
    // 2.5e9 against 1e9 gives 2.500 G/s and 2.50x.
    if (reference > 0)
        std::snprintf(text, sizeof text, "%6.3f G/s %6.2fx", rate / 1e9, rate / reference);
    else
        std::snprintf(text, sizeof text, "%6.3f G/s", rate / 1e9);
    return text;
}

// Text already at or over the width comes back uncut; without that test the unsigned subtraction
// would wrap.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        // With repetitions, the median stands for the benchmark (it comes after the single runs):
        // on a shared machine it is the figure least moved by the other programs.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
        auto counter = run.counters.find(kIterationsCounter);
        if (counter != run.counters.end()) Record(run.run_name.function_name, counter->second.value);
    }
}

void SummaryReporter::Record(const std::string& name, double rate) {
    std::size_t first = name.find('/');
    // Without any slash, first + 1 wraps to 0, which is harmless because the next line rejects the
    // name. Slashes after the second stay in the variant.
    std::size_t second = name.find('/', first + 1);
    if (first == std::string::npos || second == std::string::npos) return;
    Figure figure{name.substr(0, first), name.substr(first + 1, second - first - 1), name.substr(second + 1), rate};
    // A repeated name overwrites its rate in place, which is how a median replaces the single runs
    // before it without moving their row or column.
    for (Figure& known : figures) {
        if (known.group == figure.group && known.view == figure.view && known.variant == figure.variant) {
            known.rate = rate;
            return;
        }
    }
    figures.push_back(figure);
}

// The pointer leads into figures, so it holds only until Record next adds an entry.
const SummaryReporter::Figure* SummaryReporter::Find(const std::string& group, const std::string& view,
                                                      const std::string& variant) const {
    for (const Figure& figure : figures)
        if (figure.group == group && figure.view == view && figure.variant == variant) return &figure;
    return nullptr;
}

void SummaryReporter::PrintKernels(std::ostream& out) const {
    std::vector<std::string> views, kernels;
    for (const Figure& figure : figures) {
        if (figure.group != "Kernel") continue;
        bool knownView = false, knownKernel = false;
        for (const std::string& v : views) knownView |= v == figure.view;
        for (const std::string& k : kernels) knownKernel |= k == figure.variant;
        if (!knownView) views.push_back(figure.view);
        if (!knownKernel) kernels.push_back(figure.variant);
    }
    if (views.empty()) return;
    // The last kernel listed before the comparison loop is the fastest one.
    std::string fastest;
    // Chosen by position, not by measured rate: scalar, a, b, peer gives b. If it stays empty, the
    // last column is dropped.
    for (const std::string& kernel : kernels)
        if (kernel != kPeerVariant && kernel != "scalar") fastest = kernel;
    const bool peerRan = std::find(kernels.begin(), kernels.end(), kPeerVariant) != kernels.end();
    out << "\nUseful escape iterations per second, one thread; ratio to the scalar kernel";
    if (peerRan && !fastest.empty()) out << "; last column " << fastest << " : " << kPeerVariant;
    out << "\n" << Padded("view", 10);
    for (const std::string& kernel : kernels) out << Padded(kernel, 22);
    if (peerRan && !fastest.empty()) out << fastest << " : " << kPeerVariant;
    out << "\n";
    for (const std::string& view : views) {
        const Figure* scalar = Find("Kernel", view, "scalar");
        out << Padded(view, 10);
        for (const std::string& kernel : kernels) {
            const Figure* figure = Find("Kernel", view, kernel);
            // A kernel with no figure for this view gets a dash, keeping later columns aligned.
            out << Padded(figure ? Rate(figure->rate, scalar ? scalar->rate : 0.0) : "-", 22);
        }
        const Figure* ours = fastest.empty() ? nullptr : Find("Kernel", view, fastest);
        const Figure* peer = Find("Kernel", view, kPeerVariant);
        if (ours && peer && peer->rate > 0) {
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%6.2fx", ours->rate / peer->rate);
            out << ratio;
        }
        out << "\n";
    }
}

void SummaryReporter::PrintRenderer(std::ostream& out) const {
    const Figure* one = nullptr;
    bool any = false;
    for (const Figure& figure : figures) {
        if (figure.group != "Renderer") continue;
        if (!any) out << "\nRenderer pictures (" << figure.view << " view); ratio to one thread\n";
        any = true;
        // Set before the row is printed, so one thread shows 1.00x; rows listed earlier carry no
        // ratio.
        if (figure.variant == "threads:1") one = &figure;
        out << Padded(figure.variant, 12) << Rate(figure.rate, one ? one->rate : 0.0) << "\n";
    }
}

void SummaryReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    PrintKernels(out);
    PrintRenderer(out);
    ConsoleReporter::Finalize();
}

}  // namespace quorrals
