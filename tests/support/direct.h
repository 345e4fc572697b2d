// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "remote/baglantiu.h"
#include "support/serverfixture.h"

#include <QString>

#include <memory>

class TServerMethods1Client;
namespace ds {
class DataSet;
}
namespace rpc {
class Connection;
}

namespace testsupport {

/// The server seen directly, as another client of the account would see it:
/// an open connection signed in as the account's workstation and user, and
/// the record the server gives that workstation at sign-in.
class Direct
{
public:
    Direct(const ServerFixture &server, const ServerFixture::Account &account);
    ~Direct();

    const TSonucBilgisi &bilgi() const { return m_bilgi; }
    int carino() const { return m_bilgi.CARINO(); }
    /// A fresh copy of the record, for a call that takes it over.
    std::unique_ptr<TSonucBilgisi> copy() const;
    rpc::Connection &connection() const { return *m_con; }
    /// A proxy on the connection; what it returns lives as long as it does.
    std::unique_ptr<TServerMethods1Client> proxy() const;

    void clearBasket();
    /// Adds an item to the basket, ticked when asked.
    void add(int stokno, double miktar, bool ticked = false);
    void basket(ds::DataSet &into);

private:
    std::unique_ptr<rpc::Connection> m_con;
    TSonucBilgisi m_bilgi;
};

} // namespace testsupport
