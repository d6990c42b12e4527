/*
 * Runs a piece of work on an opened recorder, turns library results into exit codes, and converts
 * blocks of bytes to and from hexadecimal text.
 */
#include "device_session.h"

#include <cstdio>

#include "exit_codes.h"
#include "output.h"
#include "results.h"

namespace zudvr {

// The recorder is a local object, so work must be done with the handle when it returns. If the
// open fails, work does not run.
int RunOnDevice(TargetOptions& target, const std::function<int(DeviceHandle)>& work) {
    RecorderTarget recorder;
    if (int code = recorder.Open(target)) return code;
    return work(recorder.Device());
}

int Outcome(const char* what, std::int32_t result) {
    if (result == 0) return kExitOk;
    EmitFailure(result, std::string(what) + " failed: " + DescribeResult(result));
    return ExitForResult(result);
}

std::string ToHex(const unsigned char* data, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // The high half comes first, as FromHex expects: 0x3f becomes "3f".
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

bool FromHex(const std::string& text, std::size_t size, std::vector<unsigned char>* out) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Tested before out is touched: a wrong length leaves it unchanged, while a bad digit further
    // on leaves it partly filled.
    if (text.size() != 2 * size) {
        Complain("the block takes %lu hexadecimal digits (%lu bytes), not %lu", static_cast<unsigned long>(2 * size),
                 static_cast<unsigned long>(size), static_cast<unsigned long>(text.size()));
        return false;
    }
    out->assign(size, 0);
    for (std::size_t i = 0; i < size; ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            // The position counts characters from 0: "1g00" is reported at 1.
            Complain("not a hexadecimal digit at %lu", static_cast<unsigned long>(hi < 0 ? 2 * i : 2 * i + 1));
            return false;
        }
        (*out)[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

}  // namespace zudvr
