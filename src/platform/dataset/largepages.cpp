// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/largepages.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace ds {

void preferLargePages(void *data, std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr kLarge = 2u * 1024 * 1024;
    const quintptr from = (quintptr(data) + kLarge - 1) & ~(kLarge - 1);
    const quintptr to = (quintptr(data) + bytes) & ~(kLarge - 1);
    if (data && to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // advice only: failure is harmless
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace ds
