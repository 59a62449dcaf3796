#pragma once
// What the optimisers share to use the whole machine: inner loops compiled
// for several vector widths, and work spread over all cores.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Inner loops marked with this get one version per vector width; the
// processor picks one at load time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VTX_VECTOR_CLONES __attribute__((target_clones("default", "avx2", "arch=x86-64-v4")))
#else
#define VTX_VECTOR_CLONES
#endif

// Work on all cores. The body runs for every chunk 0 .. count - 1; the
// calling thread takes part and is the only one that reports progress, at
// the end with count. An exception of a body ends the run and is rethrown.
class ParallelRunner {
public:
    explicit ParallelRunner(int threads) : m_threads(std::max(threads, 1)) {}

    template <class Body, class Report>
    void run(int count, Body &&body, Report &&report) const
    {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        std::atomic<bool> failed{false};
        std::exception_ptr error;
        std::mutex errorMutex;
        auto one = [&](int chunk) {
            try {
                body(chunk);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
            ++done;
        };
        auto work = [&] {
            for (int chunk = next++; chunk < count && !failed; chunk = next++)
                one(chunk);
        };
        std::vector<std::thread> pool;
        const int extra = std::min(m_threads, count) - 1;
        try {
            for (int t = 0; t < extra; ++t)
                pool.emplace_back(work);
        } catch (const std::system_error &) {
            // Fewer threads than asked for: the others share the work.
        }
        auto last = std::chrono::steady_clock::now();
        for (int chunk = next++; chunk < count && !failed; chunk = next++) {
            one(chunk);
            const auto now = std::chrono::steady_clock::now();
            if (now - last > std::chrono::milliseconds(40)) {
                last = now;
                report(done.load());
            }
        }
        for (auto &t : pool)
            t.join();
        if (error)
            std::rethrow_exception(error);
        report(count);
    }

    int threads() const { return m_threads; }

private:
    int m_threads;
};
