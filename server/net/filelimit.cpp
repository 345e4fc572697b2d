// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/net/filelimit.h"

#include <algorithm>
#include <limits>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

namespace server {

OpenFileLimit raiseOpenFileLimit()
{
    OpenFileLimit l;
#ifndef Q_OS_WIN
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0)
        return l;
    // RLIM_INFINITY becomes the largest qint64, so callers can compare limits as plain numbers.
    l.before = r.rlim_cur == RLIM_INFINITY ? std::numeric_limits<qint64>::max() : qint64(r.rlim_cur);
    if (r.rlim_cur != r.rlim_max) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max;
        // If raising fails, r keeps the old soft limit, so now equals before.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            r = raised;
    }
    l.now = r.rlim_cur == RLIM_INFINITY ? std::numeric_limits<qint64>::max() : qint64(r.rlim_cur);
#else
    // Windows has no rlimit here, so a fixed 16384 is reported for both values.
    l.before = l.now = 16384;
#endif
    return l;
}

int descriptorsPerRpcConnection(bool postgres)
{
    // The socket and wake-up descriptor, plus one for PostgreSQL (3 in all) or three for SQLite (5
    // in all).
    return 2 + (postgres ? 1 : 3);
}

ConnectionPlan planConnections(qint64 limit, int wantRpc, int wantWeb, bool postgres)
{
    const qint64 budget = std::max<qint64>(0, limit - ReservedDescriptors);
    ConnectionPlan p;
    // Example: limit 1024 gives budget 896, so web gets min(wantWeb, 224). With wantWeb 100 and
    // SQLite, rpc gets min(wantRpc, 796 / 5 = 159).
    p.webConnections = int(std::min<qint64>(wantWeb, budget / 4));
    p.rpcConnections = int(std::min<qint64>(wantRpc, (budget - p.webConnections) / descriptorsPerRpcConnection(postgres)));
    // Each side keeps at least one connection even when the budget is 0, so for limits of 128 or
    // less the plan can exceed the limit.
    p.rpcConnections = std::max(p.rpcConnections, 1);
    p.webConnections = std::max(p.webConnections, 1);
    return p;
}

} // namespace server
