// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <utility>

namespace forms {

// A property value that no widget holds (a file list's path or pattern): set() stores the
// value and tells whether it really changed, so a change handler runs only then.
template <typename T> class GuardedValue
{
public:
    GuardedValue() = default;
    explicit GuardedValue(T initial)
        : value_(std::move(initial))
    { }

    const T& get() const { return value_; }

    // Stores `value`; true when it differs from the value held before.
    bool set(T value)
    {
        if (value == value_)
            return false;
        value_ = std::move(value);
        return true;
    }

private:
    T value_ {};
};

} // namespace forms
