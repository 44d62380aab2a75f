/*
 * Counts pictures and other units separately under one mutex; Take blocks at its kind's limit
 * until Give lowers that count.
 */
#include "exporter/exporter/UnitBudget.h"

#include <algorithm>

namespace vel {

UnitBudget::UnitBudget(int videoUnits, int otherUnits)
    : videoLimit_(std::max(1, videoUnits)), otherLimit_(std::max(1, otherUnits)) {}

void UnitBudget::Take(bool video) {
    std::unique_lock<std::mutex> lock(mutex_);
    int& spent = video ? video_ : other_;
    const int limit = video ? videoLimit_ : otherLimit_;
    changed_.wait(lock, [&] { return spent < limit; });
    ++spent;
}

void UnitBudget::Give(bool video) {
    std::lock_guard<std::mutex> lock(mutex_);
    int& spent = video ? video_ : other_;
    if (spent > 0) --spent;
    // Both kinds wait here, so waking just one could pick a waiter whose budget is still spent.
    changed_.notify_all();
}

}  // namespace vel
