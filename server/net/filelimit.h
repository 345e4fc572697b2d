// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// How many connections the process can hold within its open-file limit: a
// process that runs out of descriptors does not refuse the next caller, it
// dies (a new thread cannot make its wake-up pipe).
#pragma once

#include <QtGlobal>

namespace server {

/// Raises the soft open-file limit to the hard one; the soft limit before
/// and after.
struct OpenFileLimit
{
    qint64 before = 0;
    qint64 now = 0;
};
OpenFileLimit raiseOpenFileLimit();

/// Connections that fit in `limit` open files, at most the ones asked for.
struct ConnectionPlan
{
    int rpcConnections = 0;
    int webConnections = 0;
};

/// Descriptors one remote-call connection holds: its socket, its thread's
/// wake-up descriptor, and the thread's database connection (SQLite: the
/// file, its log and its shared-memory index; PostgreSQL: one socket).
int descriptorsPerRpcConnection(bool postgres);
/// Held whatever the connections: standard streams, listeners, the log, the
/// main and web threads' database connections and wake-ups, TLS and name
/// look-ups, libraries, spare threads, and room for mistakes.
inline constexpr int ReservedDescriptors = 128;

/// Shares what is left after the reserve: the web side (one descriptor a
/// connection) at most a quarter, the remote calls the rest.
ConnectionPlan planConnections(qint64 limit, int wantRpc, int wantWeb, bool postgres);

} // namespace server
