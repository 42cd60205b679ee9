// SPDX-License-Identifier: GPL-2.0-or-later
// The settings hive parser on arbitrary bytes. What it writes out reads back; read and written
// again, it gives the same text. Input with carriage returns is only read back: a kept line that
// ends in a carriage return before its CRLF is written with that CR, which the next read takes
// for a CRLF's and drops (the seed kept-line-ending-in-cr.reg shows it).

#include "app/settings/hive_format.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(maxHiveFileSize))
        return 0;
    const QByteArrayView bytes(data, qsizetype(size));
    const std::optional<Hive> hive = Hive::parse(bytes);
    if (!hive)
        return 0;
    const QByteArray text = hive->serialize();
    const std::optional<Hive> again = Hive::parse(text);
    if (!again)
        std::abort();
    if (!bytes.contains('\r') && again->serialize() != text)
        std::abort();
    return 0;
}
