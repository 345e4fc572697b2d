// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <cstddef>

namespace ds {

/// Buffers from this size on are worth advising (see preferLargePages).
inline constexpr std::size_t kLargeBuffer = 4u * 1024 * 1024;

/// Asks the system to back the 2 MB-aligned interior of a large buffer with
/// large pages. Filling tens of megabytes of fresh memory otherwise takes a
/// page fault per 4 KB, which on virtual machines costs more than the copy
/// itself. Only whole large pages inside the buffer are affected, so no
/// memory is committed beyond the buffer. Does nothing for small buffers or
/// where the system has no such advice.
void preferLargePages(void *data, std::size_t bytes);

} // namespace ds
