#pragma once
// A large working table of the optimiser whose every used element is written
// before it is read: left uninitialised, on large pages where the system has
// them. A fault on a fresh page is dear on a virtual machine, so a table that
// is filled whole can have its pages made present in one step.

#include "platform/memory.h"

#include <cstddef>
#include <type_traits>

template <class T>
class WorkTable {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);

public:
    void allocate(std::size_t count, bool present = false)
    {
        m_block = rtl::AllocateLargeBlock(count * sizeof(T));
        m_data = static_cast<T *>(m_block.get());
        m_size = count;
        if (present)
            rtl::PrefaultForWrite(m_data, count * sizeof(T));
    }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](std::size_t i) { return m_data[i]; }
    const T &operator[](std::size_t i) const { return m_data[i]; }
    std::size_t size() const { return m_size; }

private:
    rtl::LargeBlock m_block;
    T *m_data = nullptr;
    std::size_t m_size = 0;
};
