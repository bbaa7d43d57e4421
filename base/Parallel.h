// The program's one way of spreading work over cores.
//
// One thread setting governs every pool: 0 = one thread per core, 1 = no threads of our own
// (everything runs on the caller's thread), n = n threads. Work is spread only where the
// result is the same as in sequential order: workers compute items ahead, and the caller
// consumes them strictly in index order, so whatever the consumer does (append to a list,
// draw from the generator, write a file) happens exactly as it would without threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tess {

// The number of threads a setting stands for (never below 1).
int ResolveThreads(int setting);

// Computes produce(i, result) for i in [0, n) on up to `threads` workers, at most `window`
// items ahead of the consumer, and calls consume(i, result) on the calling thread in index
// order. consume returns false to stop: no further item is consumed and the workers stop.
// An exception from produce or consume reaches the caller after the workers have stopped.
// Returns whether every item was consumed.
template <class Result>
bool OrderedParallelFor(int n, int threads, int window, const std::function<void(int, Result&)>& produce,
                        const std::function<bool(int, Result&)>& consume) {
    auto sequential = [&](int from) {
        for (int i = from; i < n; ++i) {
            Result r{};
            produce(i, r);
            if (!consume(i, r)) return false;
        }
        return true;
    };
    threads = std::min(threads, n);
    if (threads <= 1) return sequential(0);
    if (window < threads) window = threads;
    window = std::min(window, n);

    // One slot per item ahead of the consumer, reused in turn: memory follows the window, not
    // the item count (a list of a million files needs a few dozen slots). Item k lives in slot
    // k % window; a worker takes k only once item k - window has been consumed, so the slot is
    // free, and readyItem says which item a slot holds (-1: none yet).
    const std::size_t slots = static_cast<std::size_t>(window);
    std::vector<Result> results(slots);
    std::vector<int> readyItem(slots, -1);
    std::vector<std::exception_ptr> failures(slots);
    std::mutex mu;
    std::condition_variable readyCv, spaceCv;
    int next = 0, consumed = 0;
    bool stop = false;
    auto worker = [&] {
        for (;;) {
            int k;
            {
                std::unique_lock lock(mu);
                spaceCv.wait(lock, [&] { return stop || next >= n || next < consumed + window; });
                if (stop || next >= n) return;
                k = next++;
            }
            // Each item has its own slot while it is ahead: no lock is held while it is computed.
            const std::size_t slot = std::size_t(k) % slots;
            try {
                produce(k, results[slot]);
            } catch (...) {
                failures[slot] = std::current_exception();
            }
            {
                std::lock_guard lock(mu);
                readyItem[slot] = k;
            }
            readyCv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads));
    for (int t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // go on with the threads there are
        }
    }
    if (pool.empty()) return sequential(0);
    auto finish = [&] {
        {
            std::lock_guard lock(mu);
            stop = true;
        }
        spaceCv.notify_all();
        for (std::thread& t : pool) t.join();
    };

    bool completed = true;
    try {
        for (int i = 0; i < n; ++i) {
            const std::size_t slot = std::size_t(i) % slots;
            {
                std::unique_lock lock(mu);
                readyCv.wait(lock, [&] { return readyItem[slot] == i; });
            }
            // The slot is emptied before its next item may be taken.
            std::exception_ptr failure = std::exchange(failures[slot], nullptr);
            Result r = std::move(results[slot]);
            results[slot] = Result{};
            {
                std::lock_guard lock(mu);
                readyItem[slot] = -1;
                consumed = i + 1;
            }
            spaceCv.notify_all();
            if (failure) std::rethrow_exception(failure);
            if (!consume(i, r)) {
                completed = false;
                break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return completed;
}

} // namespace tess
