// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace forms {

// A failing runtime operation. Handlers with a trap catch it and run their recovery;
// handlers that skip failing steps catch it around each step.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};

// The system's own words for an error number (errno by default), as a failure reports it.
inline QString systemReason(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A picture refused for its size: more pixels than the viewer takes, or a decode that would
// cost more memory than it allows.
class TooLargeError : public Error
{
public:
    using Error::Error;
};

} // namespace forms
