// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The stock search and the item pictures, and the stock rows every list of items is made of.
#include "server/methods/methods.h"

#include "common/money.h"
#include "platform/dataset/packetbuilder.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "server/methods/pricing.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/searchindex.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

namespace server {

using store::scalar;

namespace {

void StokAraGetir(Call &c)
{
    c.setResultPacket(searchStock(c.db(), c.text(0), c.signIn(1)).packet);
}

void ResimVer5(Call &c)
{
    const QByteArray jpeg =
        scalar(c.db(), QStringLiteral("SELECT resim FROM stok_resim WHERE stokno = ?"), {c.intArg(0)}).toByteArray();
    // No picture: size 0 and no stream at all.
    c.setOut(1, qint64(jpeg.size()));
    if (!jpeg.isEmpty())
        c.setResultStream(jpeg);
}

} // namespace

namespace {

const QString StockSelect = QStringLiteral(
    "SELECT s.durum, s.oem1, s.oem2, s.oem3, s.barkod, s.adi, s.oem4, s.stokno, s.finishkod, s.ureticikodu,"
    " s.resimvar, s.barkodno, s.digeradi, s.dpkod, s.oemno, s.birim, s.marka, s.model, s.anagrup, s.ozelkod,"
    " s.kalan, s.pkod, s.kdv, s.alinansiparis, s.verilensiparis, s.fiyat, s.kampanyali, s.kampfiyat, s.yeni,"
    " s.kod FROM ");

// Writes a row of StockSelect, priced for an account, as the next row of a
// stock result: typed values straight into the packet's columns, in the
// order the stock columns are declared (src/remote/resultcolumns.cpp), then
// the campaign list's ESKIFIYAT (the list price) when the result has it.
class StockRowWriter
{
public:
    StockRowWriter(QSqlDatabase db, ds::PacketBuilder &rows, int carino)
        : m_rows(rows)
        , m_discounts(carino > 0 ? discountsFor(db, carino) : Discounts{})
        , m_discountText(discountText(m_discounts.rate).toUtf8())
        , m_listPrice(rows.fieldIndex(QStringLiteral("ESKIFIYAT")))
    {
    }

    void write(const SqlRows &q)
    {
        m_rows.appendRow();
        copyValues(q, m_rows, 25);
        const double list = q.real(25);
        const bool campaign = q.integer(26) != 0;
        const ItemPrice p = priceOf(list, campaign ? 1 : 0, q.real(27), m_discounts);
        m_rows.setFloat(25, list);
        m_rows.setFloat(26, campaign ? p.fiyat : 0.0);
        m_rows.setFloat(27, p.fiyat);
        m_rows.setInteger(28, q.integer(28));
        m_rows.setInteger(29, p.k);
        m_rows.setText(30, p.k ? QByteArrayView("Kampanya") : QByteArrayView(m_discountText));
        m_rows.setFloat(31, p.net);
        m_rows.setFloat(32, PriceWithVat(p.net, q.real(22)));
        for (int i = 0; i < 4; ++i)
            m_rows.setFloat(33 + i, p.ind[i]);
        m_rows.setText(37, q.utf8(29));
        if (m_listPrice >= 0)
            m_rows.setFloat(m_listPrice, list);
    }

private:
    ds::PacketBuilder &m_rows;
    const Discounts m_discounts;
    const QByteArray m_discountText;
    const int m_listPrice;
};

ResultPacket finished(ds::PacketBuilder &rows)
{
    const int count = rows.rowCount();
    return {rows.finish(), count};
}

} // namespace

ResultPacket stockRows(QSqlDatabase db, const rpc::MethodDef &method, const QString &where, const QVariantList &binds,
                       int carino)
{
    ds::PacketBuilder rows;
    addColumns(rows, method);
    StockRowWriter writer(db, rows, carino);
    SqlRows q(db, StockSelect + QStringLiteral("stok s WHERE ") + where, binds);
    while (q.next())
        writer.write(q);
    return finished(rows);
}

ResultPacket searchStock(QSqlDatabase db, const QString &text, const TSonucBilgisi *signIn)
{
    ds::PacketBuilder rows;
    addColumns(rows, *remote::catalogue().find(QStringLiteral("StokAraGetir")));
    const QString trimmed = text.trimmed();
    if (trimmed.size() > 200)
        return finished(rows);
    searchindex::catchUp(db);
    // Benchmarks of very large results raise the cap through the environment.
    const int limit = std::max(MaxSearchRows, qEnvironmentVariableIntValue("DALMIRO_MAX_SEARCH_ROWS"));
    const std::vector<qint64> found = searchindex::find(db, trimmed, limit);
    if (found.empty())
        return finished(rows);
    StockRowWriter writer(db, rows, signIn ? signIn->CARINO() : 0);
    rows.reserve(int(found.size()));
    // One statement for all, the rows in the order found.
    const QString list = store::idList(found);
    if (store::config().isPostgres()) {
        SqlRows q(db,
                  StockSelect + QStringLiteral("unnest(CAST(? AS BIGINT[])) WITH ORDINALITY AS j (stokno, n)"
                                               " JOIN stok s ON s.stokno = j.stokno ORDER BY j.n"),
                  {list});
        while (q.next())
            writer.write(q);
        return finished(rows);
    }
    // CROSS JOIN keeps SQLite's loops in this order, so the list comes out as
    // given without sorting the wide rows; should a row ever come out of
    // turn, the sorted form is used instead.
    bool inOrder = true;
    {
        SqlRows q(db, StockSelect + QStringLiteral("json_each(?) j CROSS JOIN stok s ON s.stokno = j.value"), {list});
        for (size_t at = 0; inOrder && q.next(); ++at) {
            inOrder = at < found.size() && q.integer(7) == found[at];
            if (inOrder)
                writer.write(q);
        }
    }
    if (!inOrder) {
        rows.clearRows();
        SqlRows q(db, StockSelect + QStringLiteral("json_each(?) j JOIN stok s ON s.stokno = j.value ORDER BY j.key"),
                  {list});
        while (q.next())
            writer.write(q);
    }
    return finished(rows);
}

void registerStockMethods(Dispatcher &d)
{
    d.add({
        {"StokAraGetir", StokAraGetir},
        {"ResimVer5", ResimVer5},
    });
}

} // namespace server
