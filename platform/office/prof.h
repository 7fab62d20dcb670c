/*
 * Times named scopes: each Scope measures steady-clock milliseconds from its construction to its
 * destruction, then adds them under one mutex to a count and total kept per name in a process-wide
 * Store, which prints them to stderr when dumped or at program exit.
 */
#pragma once
// TEMPORARY profiling, never committed.
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <functional>
#include <sstream>
namespace prof {
struct Entry { long count = 0; double ms = 0; };
struct Store {
    std::mutex m;
    std::map<std::string, Entry> e;
    ~Store() { dump(); }
    void dump() {
        std::lock_guard l(m);
        if (e.empty()) return;
        std::fprintf(stderr, "---- prof\n");
        // The last column is the mean per call, e.g. 3 calls totalling 12 ms print 4.000.
        for (auto &[k, v] : e) std::fprintf(stderr, "%-50s %6ld %9.1f ms %7.3f per\n", k.c_str(), v.count, v.ms, v.ms / v.count);
        e.clear();
    }
};
inline Store &store() { static Store s; return s; }
inline std::string tid() { std::ostringstream o; o << std::hash<std::thread::id>()(std::this_thread::get_id()) % 1000; return o.str(); }
struct Scope {
    const char *name; std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    explicit Scope(const char *n) : name(n) {}
    ~Scope() {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::lock_guard l(store().m);
        // operator[] creates a zeroed Entry for a new name, so its first call leaves count at 1.
        auto &x = store().e[std::string(name)];
        x.count++; x.ms += ms;
    }
};
}
#define PROF(n) prof::Scope prof_scope_##__LINE__(n)
