// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <vector>

// Pillow (Debian's python3-pil) decoding picture files, in a Python process of its own started
// once, so that its start-up is never timed: each decode is Image.open and load, then the
// conversion to RGB, or RGBA for a picture with transparency, when it decoded to another mode
// (palette indices): the 32-bit pixels a viewer draws.
class PillowDecoder
{
public:
    PillowDecoder() = default;
    PillowDecoder(const PillowDecoder&) = delete;
    PillowDecoder& operator=(const PillowDecoder&) = delete;
    ~PillowDecoder();

    // Starts Python with PIL; false with `why` set when either is missing.
    bool start(QString* why);

    struct Times
    {
        std::vector<double> decodeMs; // open and load
        std::vector<double> pixelsMs; // and the conversion to RGB(A), where it takes one
    };
    // `count` decodes of `path` one after the other; empty when Pillow failed.
    Times decode(const QString& path, int count);

private:
    QProcess python_;
};
