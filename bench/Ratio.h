// Pairs a benchmark with its peer (the library it is measured against, or the
// limit of the work); the benchmark program prints subject time / peer time.
#pragma once

#include <string>
#include <vector>

struct BenchRatio {
    std::string subject;
    std::string peer;
};

std::vector<BenchRatio>& BenchRatios();

// For use at namespace scope: `const bool kRegistered = AddBenchRatio(...)`.
bool AddBenchRatio(const std::string& subject, const std::string& peer);
