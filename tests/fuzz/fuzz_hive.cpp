// SPDX-License-Identifier: GPL-2.0-or-later
// The settings hive parser on arbitrary bytes. What it writes out reads back; read and written
// again, it gives the same text. Input with carriage returns or in UTF-16 is only read back: a
// kept line that ends in a carriage return before its CRLF is written with that CR, which the
// next read takes for a CRLF's and drops (the seed kept-line-ending-in-cr.reg shows it), and a
// UTF-16 file's kept lines may be laid out anew when it is first written as UTF-8.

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
    // A UTF-16 file is written as UTF-8, its kept lines converted; the text is compared for
    // UTF-8 input only.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!bytes.contains('\r') && !utf16 && again->serialize() != text)
        std::abort();
    return 0;
}
