// Readable names of the library's result codes.
#pragma once
#include <cstdint>
#include <string>

namespace zudvr {

std::string DescribeResult(std::int32_t code);

}  // namespace zudvr
