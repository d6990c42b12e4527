// The progress of every long command on standard error: a bar redrawn in
// place on a terminal, plain lines about once a second otherwise, nothing
// with --quiet.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace zudvr {

class Progress {
public:
    // total 0: not known (bytes and rate only).
    Progress(std::string what, std::uint64_t total);
    void SetTotal(std::uint64_t total) { total_ = total; }
    void SetLabel(std::string what) { what_ = std::move(what); }
    // Draws when due; cheap to call often.
    void Update(std::uint64_t bytes);
    // The last state, ending the bar's line.
    void Finish(std::uint64_t bytes);
    double Seconds() const;
    double Rate(std::uint64_t bytes) const;  // KiB/s

private:
    void Draw(std::uint64_t bytes, bool last);

    std::string what_;
    std::uint64_t total_;
    bool terminal_;
    bool silent_;
    std::chrono::steady_clock::time_point start_, lastDraw_;
    bool drawn_ = false;
    std::uint64_t lastLine_ = 0;  // the bytes of the last plain line
};

}  // namespace zudvr
