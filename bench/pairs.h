// Side-by-side measurement: the library and a raw reference doing the same
// work against the same peer, alternated over repeated pairs, reported as
// the ratio library / reference (higher is better for rates) with its
// median, minimum and maximum.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Sample {
    double value = 0;     // a rate (per second) or a time (ms): see Row
    double cpuPerUnit = 0;  // process CPU seconds per unit of work, 0 when not measured
};

struct Stats {
    double median = 0, min = 0, max = 0;
};
Stats Summarise(std::vector<double> values);

// Runs pairs × (library, reference), alternating which goes first, and
// prints one row.  higherIsBetter: rates; false: latencies (ratio inverted
// so that above 1 still means the library is ahead).
void Row(const std::string& what, const std::string& unit, int pairs, bool higherIsBetter,
         const std::function<Sample()>& library, const std::function<Sample()>& reference);

void Header();
double CpuSeconds();  // the process's CPU time so far

}  // namespace bench
