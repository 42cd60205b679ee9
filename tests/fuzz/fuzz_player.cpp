// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer entry for the metafile player: any bytes are played onto a small picture. A
// refusal (std::runtime_error) is a fine answer; a crash, a sanitizer report or a hang is not.
#include "app/picture/metafile_helper/metafile_player.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text needs fonts, and fonts a GUI application; the offscreen platform needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Kept to the process's end on purpose: destroyed among libFuzzer's exit handlers, after
    // Qt's own globals, it crashes.
    static QGuiApplication* const application = new QGuiApplication(*argc, *argv);
    static_cast<void>(application);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        metafile_helper::playMetafile(
            std::string_view(reinterpret_cast<const char*>(data), size), QSize(64, 48));
    } catch (const std::runtime_error&) { }
    return 0;
}
