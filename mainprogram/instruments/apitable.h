#pragma once
// A library's entry points in one table that a test may replace with a fake
// layer: the library's own table unless another is installed.

template <class Table, const Table &(*SystemTable)()>
class ApiTable {
public:
    static const Table &get()
    {
        const Table *t = installed();
        return t ? *t : SystemTable();
    }
    // nullptr restores the library's own; the caller keeps ownership.
    static void install(const Table *table) { installed() = table; }

private:
    static const Table *&installed()
    {
        static const Table *table = nullptr;
        return table;
    }
};
