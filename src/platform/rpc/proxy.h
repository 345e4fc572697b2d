// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/command.h"

#include <map>
#include <type_traits>
#include <memory>

namespace rpc {

class Connection;

/// Marks an out parameter in a proxy call: the value is read back into the
/// referenced variable after execution.
template <class T>
struct Out
{
    T &ref;
};
template <class T>
Out<T> out(T &ref)
{
    return Out<T>{ref};
}

/// Base of a client proxy: one command per method, each created on first use
/// and reused; destroying the proxy destroys the commands and all they own.
/// Objects passed in are freed by the proxy when it is the instance owner.
class ProxyBase
{
public:
    /// Throws rpc::Error "Connection cannot be nil.  Make sure the connection
    /// has been opened." when connection is nullptr.
    ProxyBase(Connection *connection, bool instanceOwner, const MethodCatalogue &catalogue);
    virtual ~ProxyBase();
    ProxyBase(const ProxyBase &) = delete;
    ProxyBase &operator=(const ProxyBase &) = delete;

    Connection *connection() const { return m_connection; }
    bool instanceOwner() const { return FInstanceOwner; }
    const MethodCatalogue &catalogue() const { return m_catalogue; }

    /// The command of a method (by name), prepared on first use.
    ServerMethodCommand &command(const QString &methodName);

protected:
    // Typed binding of proxy arguments, used by the generated call below.
    void bind(ServerMethodCommand &c, int ord, const QString &v) { c.setText(ord, v); }
    void bind(ServerMethodCommand &c, int ord, qint32 v) { c.setInt(ord, v); }
    void bind(ServerMethodCommand &c, int ord, qint64 v) { c.setInt64(ord, v); }
    void bind(ServerMethodCommand &c, int ord, double v) { c.setDouble(ord, v); }
    void bind(ServerMethodCommand &c, int ord, bool v) { c.setBool(ord, v); }
    void bind(ServerMethodCommand &c, int ord, const Record *v) { c.setObject(ord, v); }
    void bind(ServerMethodCommand &c, int ord, Callback *v) { c.setCallback(ord, v); }
    template <class T>
    void bind(ServerMethodCommand &c, int ord, Out<T>) { c.setNull(ord); }

    template <class T>
    void readBack(ServerMethodCommand &, int, const T &) {}
    void readBack(ServerMethodCommand &c, int ord, Out<QString> o) { o.ref = c.text(ord); }
    void readBack(ServerMethodCommand &c, int ord, Out<qint32> o) { o.ref = c.intValue(ord); }
    void readBack(ServerMethodCommand &c, int ord, Out<qint64> o) { o.ref = c.int64Value(ord); }
    void readBack(ServerMethodCommand &c, int ord, Out<double> o) { o.ref = c.doubleValue(ord); }
    void readBack(ServerMethodCommand &c, int ord, Out<bool> o) { o.ref = c.boolValue(ord); }

    /// Frees an object passed in when this proxy is the instance owner.
    void consume(Record *v);

    /// Binds the arguments by ordinal, executes, reads out values back and
    /// returns the command for the result to be read from.
    template <class... A>
    ServerMethodCommand &run(const char *methodName, A... args)
    {
        ServerMethodCommand &c = command(QLatin1StringView(methodName));
        // Objects passed in are consumed once marshalled, and also when
        // binding fails half-way, so they are never leaked.
        try {
            int ord = 0;
            (bind(c, ord++, args), ...);
        } catch (...) {
            (releaseIfRecord(args), ...);
            throw;
        }
        (releaseIfRecord(args), ...);
        c.execute();
        int ord = 0;
        (readBack(c, ord++, args), ...);
        return c;
    }

private:
    template <class T>
    void releaseIfRecord(T v)
    {
        if constexpr (std::is_convertible_v<T, Record *> && !std::is_same_v<T, std::nullptr_t>)
            consume(v);
    }

    Connection *m_connection;
    bool FInstanceOwner;
    const MethodCatalogue &m_catalogue;
    std::map<int, std::unique_ptr<ServerMethodCommand>> m_commands;
};

} // namespace rpc
