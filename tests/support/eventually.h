#pragma once

#include <chrono>
#include <thread>

namespace webrill::testing {

// Waits up to five seconds for the condition to hold; false when it never did.
template <class Condition>
bool Eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace webrill::testing
