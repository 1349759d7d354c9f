#pragma once

#include "KeptStore.h"

#include <atomic>
#include <thread>
#include <vector>

// Runs `same(thread, round)` for rounds 0 to `rounds` - 1 on each of two threads while a third
// opens and closes view-service uses, which lets go of everything kept each time the last one
// ends. Gives the number of rounds where `same` returned false.
template <typename Same> int roundsDifferingWhileLettingGo(int rounds, const Same& same) {
    std::atomic<bool> running{true};
    std::atomic<int> differing{0};
    std::thread closer([&] {
        while (running)
            zel::platform::KeptStore::Use use; // the last one ending lets go of everything
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i)
                differing += !same(t, i);
        });
    for (std::thread& w : workers)
        w.join();
    running = false;
    closer.join();
    return differing;
}
