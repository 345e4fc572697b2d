// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/direct.h"

#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"
#include "support/serverfixture.h"

namespace testsupport {

Direct::Direct(const ServerFixture &server, const ServerFixture::Account &account)
    : m_con(server.connectionAs(account))
{
    // The connection is opened before the proxy asks for the workstation's record.
    m_con->open();
    TServerMethods1Client proxy(m_con.get());
    // When BuyukGetir returns null, m_bilgi keeps its default-constructed state.
    if (TSonucBilgisi *found = proxy.BuyukGetir(account.ident))
        m_bilgi.Kopyala(*found);
}

Direct::~Direct() = default;

std::unique_ptr<TSonucBilgisi> Direct::copy() const
{
    auto b = std::make_unique<TSonucBilgisi>();
    b->Kopyala(m_bilgi);
    return b;
}

std::unique_ptr<TServerMethods1Client> Direct::proxy() const
{
    return std::make_unique<TServerMethods1Client>(m_con.get());
}

void Direct::clearBasket()
{
    // The call takes over a fresh copy on each use, so m_bilgi itself is never handed away.
    proxy()->SepetHepsiniSil(copy().release());
}

void Direct::add(int stokno, double miktar, bool ticked)
{
    proxy()->SepetEkle2(copy().release(), carino(), stokno, QString(), QString(), miktar, 18, 0, 0, m_bilgi.Sirano(), 0,
                        0, 0, 0);
    if (ticked) {
        ds::DataSet lines;
        // Ticking needs the line's SIRANO, so the basket is read back and the row with this STOKNO
        // is located first.
        basket(lines);
        lines.locate(QStringLiteral("STOKNO"), stokno);
        proxy()->SepetSecimGuncelle(lines.FieldByName(QStringLiteral("SIRANO")).AsInteger(), 1);
    }
}

void Direct::basket(ds::DataSet &into)
{
    // The temporary proxy lives until the end of this full expression, so the packet it returned
    // is still valid while loadPacket reads it.
    into.loadPacket(proxy()->SepetVer2(carino()));
}

} // namespace testsupport
