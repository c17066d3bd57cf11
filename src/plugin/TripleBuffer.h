#pragma once

#include <array>
#include <atomic>

// Hands the latest of a series of values from one writer thread to one reader thread without
// locks or allocation: each side owns one of three slots and they swap the third through an
// atomic index. The reader always sees a complete value, the newest one published.
template <typename Value>
class TripleBuffer
{
public:
    explicit TripleBuffer (const Value& initial = {}) { slots.fill (initial); }

    // Writer: fill the slot, then publish it.
    Value& writeSlot() noexcept { return slots[(size_t) writing]; }
    void publish() noexcept { writing = middle.exchange (writing | freshFlag, std::memory_order_acq_rel) & indexMask; }

    // Reader: takes the newest published value, if there is one it has not seen; true then.
    bool acquire() noexcept
    {
        if ((middle.load (std::memory_order_acquire) & freshFlag) == 0)
            return false;
        reading = middle.exchange (reading, std::memory_order_acq_rel) & indexMask;
        return true;
    }
    const Value& read() const noexcept { return slots[(size_t) reading]; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4;

    std::array<Value, 3> slots {};
    int writing = 0;
    std::atomic<int> middle { 1 };
    int reading = 2;
};
