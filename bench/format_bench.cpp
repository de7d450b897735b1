// Display formatting is on every table cell; this prints its cost per call.
#include <chrono>
#include <cstdio>

#include "core/config/formats.h"

int main() {
    using clock = std::chrono::steady_clock;
    constexpr int kCalls = 1'000'000;
    std::size_t total = 0;
    auto t0 = clock::now();
    for (int i = 0; i < kCalls; ++i) total += varnek::config::format_number(i * 1.25 + 0.005).size();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - t0).count();
    std::printf("format_number: %.1f ns/call (%zu chars)\n", double(ns) / kCalls, total);
    return 0;
}
