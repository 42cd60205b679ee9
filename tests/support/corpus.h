// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// The shared picture corpus: an extra layer over the fixtures in tests/, which alone cover
// every behaviour. Found through LUMORA_CORPUS, else beside the checkout; a test that needs it
// skips without it.
inline QString corpusDir()
{
    const QString given = qEnvironmentVariable("LUMORA_CORPUS");
    return given.isEmpty() ? QStringLiteral(LUMORA_CORPUS_DIR) : given;
}
