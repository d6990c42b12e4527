/*
 * Turns repeated paired runs of two callables into one printed table row. Row calls both in each
 * round, collects their values, CPU costs and ratio, and reduces each series through Summarise.
 * Nothing is kept between calls, and Header's column widths match those of the rows.
 */
#include "pairs.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace bench {

Stats Summarise(std::vector<double> values) {
    Stats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.min = values.front();
    s.max = values.back();
    const std::size_t n = values.size();
    // An even count averages the middle two: 1, 2, 4, 9 give (2 + 4) / 2 = 3.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return s;
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void Header() {
    std::printf("%-34s %14s %14s %8s %8s %8s %10s %10s\n", "measure", "library", "reference", "ratio", "min", "max",
                "cpu lib", "cpu ref");
}

void Row(const std::string& what, const std::string& unit, int pairs, bool higherIsBetter,
         const std::function<Sample()>& library, const std::function<Sample()>& reference) {
    std::vector<double> lib, ref, ratio, cpuLib, cpuRef;
    for (int i = 0; i < pairs; ++i) {
        Sample a, b;
        if (i % 2 == 0) {
            a = library();
            b = reference();
        } else {
            b = reference();
            a = library();
        }
        lib.push_back(a.value);
        ref.push_back(b.value);
        cpuLib.push_back(a.cpuPerUnit);
        cpuRef.push_back(b.cpuPerUnit);
        // A zero on either side yields no ratio, though it still enters the medians. For times, 2
        // ms against 3 ms gives 3 / 2 = 1.5.
        if (a.value > 0 && b.value > 0) ratio.push_back(higherIsBetter ? a.value / b.value : b.value / a.value);
    }
    // q summarises per-round ratios, so its median can differ from l.median / r.median.
    const Stats l = Summarise(lib), r = Summarise(ref), q = Summarise(ratio);
    const Stats cl = Summarise(cpuLib), cr = Summarise(cpuRef);
    // Rates to a tenth; times (ms) to a thousandth.
    const char* format = higherIsBetter ? "%-34s %10.1f %-3s %10.1f %-3s %8.3f %8.3f %8.3f %10.3f %10.3f\n"
                                        : "%-34s %10.3f %-3s %10.3f %-3s %8.3f %8.3f %8.3f %10.3f %10.3f\n";
    std::printf(format, what.c_str(), l.median, unit.c_str(), r.median, unit.c_str(), q.median, q.min, q.max,
                cl.median, cr.median);
    std::fflush(stdout);
}

}  // namespace bench
