// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QtGlobal>

namespace testsupport {

/// A loopback port nothing listens on (it was free a moment ago), for
/// connections that must be refused.
quint16 closedLoopbackPort();

} // namespace testsupport
