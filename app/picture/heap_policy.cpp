// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/heap_policy.h"

#include <malloc.h>

namespace forms {

void mapLargeBlocksApart()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

} // namespace forms
