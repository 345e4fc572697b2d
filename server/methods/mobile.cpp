// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The stock search and the basket as records (TMobilStok, TMobilSepet), the
// form the distributor's mobile app takes them in: the same answers as the
// desktop's StokAraGetir and SepetVer2, field by field.
#include "server/methods/methods.h"

#include "platform/dataset/dataset.h"
#include "platform/rpc/daynumber.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "remote/mobilstokunit.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QCborMap>
#include <QHash>

#include <algorithm>

namespace server {

namespace {

// A record's fields filled from result rows by name: field F<Name> takes the
// column <NAME>, or the column `renamed` gives for <Name>; a field without a
// column keeps its default.
class RowToRecord
{
public:
    RowToRecord(const rpc::RecordMeta &meta, const ds::DataSet &rows, const QHash<QString, QString> &renamed)
        : m_rows(rows)
    {
        for (const rpc::FieldDef &f : meta.fields) {
            const QString name = QLatin1StringView(f.name).sliced(1);
            m_column.push_back(rows.fieldIndex(renamed.value(name, name.toUpper())));
        }
    }

    void fill(rpc::Record &record, int row) const
    {
        const std::vector<rpc::FieldDef> &fields = record.meta().fields;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (m_column[i] < 0)
                continue;
            const ds::Field *column = m_rows.field(m_column[i]);
            switch (fields[i].type) {
            case rpc::FieldType::Text: record.setValue(int(i), column->asString(row)); break;
            case rpc::FieldType::Int: record.setValue(int(i), column->asInteger(row)); break;
            case rpc::FieldType::Float: record.setValue(int(i), column->asFloat(row)); break;
            case rpc::FieldType::Bool: record.setValue(int(i), column->asBoolean(row)); break;
            case rpc::FieldType::Date: {
                const QDateTime when = column->asDateTime(row);
                record.setValue(int(i), when.isValid() ? rpc::dayNumber(when.date())
                                                             + when.time().msecsSinceStartOfDay() / 86400000.0
                                                       : 0.0);
                break;
            }
            }
        }
    }

private:
    const ds::DataSet &m_rows;
    std::vector<int> m_column;
};

// What an item's record carries beyond its stock row.
struct ItemExtras
{
    QString altgrup;
    int resimvar = 0;
};

QHash<int, ItemExtras> itemExtras(QSqlDatabase db, const ds::DataSet &rows, const QString &column, int from, int to)
{
    const int at = rows.fieldIndex(column);
    std::vector<qint64> ids;
    for (int r = from; r < to; ++r)
        ids.push_back(rows.field(at)->asInteger(r));
    QHash<int, ItemExtras> extras;
    if (ids.empty())
        return extras;
    SqlRows q(db, QStringLiteral("SELECT stokno, altgrup, resimvar FROM stok WHERE stokno ") + store::inIdList(),
              {store::idList(ids)});
    while (q.next())
        extras.insert(int(q.integer(0)), {q.text(1), int(q.integer(2))});
    return extras;
}

// The stock row's columns under the record's names; the rest match by name.
const QHash<QString, QString> &stockRenames()
{
    static const QHash<QString, QString> renamed = {
        {QStringLiteral("StokNo"), QStringLiteral("STOK_STOKNO")},
        {QStringLiteral("ResimVar"), QStringLiteral("RESIM")},
        {QStringLiteral("Resim"), QString()},
        {QStringLiteral("Yeni"), QStringLiteral("Y")},
        {QStringLiteral("Departman"), QStringLiteral("ANAGRUP")},
        {QStringLiteral("ListeFiyati"), QStringLiteral("LISTEFIYAT1")},
        {QStringLiteral("KDVliFiyat"), QStringLiteral("KDVDAHIL")},
        {QStringLiteral("Kampnayali"), QStringLiteral("K")},
        {QStringLiteral("KampanyaliFiyat"), QStringLiteral("KAMPFIYAT")},
        {QStringLiteral("UreticiKod"), QStringLiteral("URETICIKODU")},
        {QStringLiteral("BarkodNo"), QStringLiteral("BARKOD_BARKODNO")},
        {QStringLiteral("Isk1"), QStringLiteral("IND1")},
        {QStringLiteral("Isk2"), QStringLiteral("IND2")},
        {QStringLiteral("Isk3"), QStringLiteral("IND3")},
        {QStringLiteral("Isk4"), QStringLiteral("IND4")},
        // The account's first discount, the one an older basket line carries.
        {QStringLiteral("IndirimOran"), QStringLiteral("IND1")},
    };
    return renamed;
}

// Rows [from, to) of stock rows as records; the list pictures stay out (each
// is fetched on its own, KucukResimVer and the like).
void appendStock(QSqlDatabase db, const ds::DataSet &rows, int from, int to, TMobilStoklar &list)
{
    const RowToRecord convert(TMobilStok::staticMeta(), rows, stockRenames());
    const QHash<int, ItemExtras> extras = itemExtras(db, rows, QStringLiteral("STOK_STOKNO"), from, to);
    for (int r = from; r < to; ++r) {
        auto *item = new TMobilStok;
        convert.fill(*item, r);
        item->setAltGrup(extras.value(item->StokNo()).altgrup);
        list.Add(item);
    }
}

// The found items a window (first, count) selects: [from, to) of the rows.
struct Window
{
    int from = 0;
    int to = 0;
};

Window windowOf(int found, int first, int count)
{
    const int from = std::clamp(first, 0, found);
    return {from, from + std::clamp(count, 0, found - from)};
}

void searchRows(Call &c, ds::DataSet &rows)
{
    rows.loadPacket(searchStock(c.db(), c.text(0), c.signIn(1)).packet);
}

// MobilStokara(kod, bilgi, neresi, nekadar): StokAraGetir's items from the
// neresi-th (counted from 0) on, at most nekadar of them.
void MobilStokara(Call &c)
{
    ds::DataSet rows;
    searchRows(c, rows);
    const Window w = windowOf(rows.recordCount(), c.intArg(2), c.intArg(3));
    TMobilStoklar list;
    appendStock(c.db(), rows, w.from, w.to, list);
    c.setResultRecord(&list);
}

// MobilStokaraGeri(kod, bilgi, neresi, nekadar, geri): how many items
// MobilStokara hands out for the same arguments. This transport does not
// call back, so the items themselves are fetched with MobilStokara.
void MobilStokaraGeri(Call &c)
{
    ds::DataSet rows;
    searchRows(c, rows);
    const Window w = windowOf(rows.recordCount(), c.intArg(2), c.intArg(3));
    c.setResult(w.to - w.from);
}

// MobilStokaraAdimli(kod, bilgi, neresi, nekadar, ilk, Adet, out kalan, out
// toplam): MobilStokara's items a step at a time: of the items neresi and
// nekadar select, Adet from the ilk-th on; toplam is how many they select,
// kalan whether any come after this step.
void MobilStokaraAdimli(Call &c)
{
    ds::DataSet rows;
    searchRows(c, rows);
    const Window all = windowOf(rows.recordCount(), c.intArg(2), c.intArg(3));
    const Window step = windowOf(all.to - all.from, c.intArg(4), c.intArg(5));
    TMobilStoklar list;
    appendStock(c.db(), rows, all.from + step.from, all.from + step.to, list);
    c.setOut(6, all.from + step.to < all.to);
    c.setOut(7, all.to - all.from);
    c.setResultRecord(&list);
}

// MobilStokNoAra(stokno, bilgi): one item, priced for the record's account,
// with its picture (hexadecimal text, as BuyukResimVer gives it); null for
// a number that names no item.
void MobilStokNoAra(Call &c)
{
    const int stokno = c.intArg(0);
    ds::DataSet rows;
    rows.loadPacket(stockRows(c.db(), *remote::catalogue().find(QStringLiteral("StokAraGetir")),
                              QStringLiteral("stokno = ?"), {stokno}, c.signIn(1)->CARINO())
                        .packet);
    if (rows.recordCount() == 0) {
        c.setResultRecord(nullptr);
        return;
    }
    TMobilStoklar one;
    appendStock(c.db(), rows, 0, 1, one);
    TMobilStok *item = one.Items(0);
    item->setResim(QString::fromLatin1(stockPicture(c.db(), stokno).toHex().toUpper()));
    c.setResultRecord(item);
}

// What a sibling method answers the same caller, run through the dispatcher
// (its access rule included): its reply values, and the rows of a rows or
// packet result. An error reply is this call's error.
QCborArray askSibling(const Dispatcher &d, Call &c, const QString &sibling, const QCborArray &params,
                      ds::DataSet *rows)
{
    QCborMap request;
    request.insert(QStringLiteral("command"), QString(QStringLiteral("TServerMethods1.") + sibling));
    request.insert(QStringLiteral("params"), params);
    ResultStream stream;
    const QCborMap reply = d.handle(request, c.db(), c.caller(), &stream);
    if (reply.contains(QStringLiteral("error"))) {
        const QCborMap error = reply.value(QStringLiteral("error")).toMap();
        throw ServerError(error.value(QStringLiteral("message")).toString(),
                          error.value(QStringLiteral("class")).toString());
    }
    if (rows && !rows->loadPacket(stream.bytes))
        throw ServerError(QStringLiteral("%1 yanıtı okunamadı.").arg(sibling), QStringLiteral("EServerError"));
    return reply.value(QStringLiteral("values")).toArray();
}

// SepetMobilVer(carino): SepetVer2's lines as records.
void SepetMobilVer(const Dispatcher &d, Call &c)
{
    ds::DataSet rows;
    askSibling(d, c, QStringLiteral("SepetVer2"), {c.intArg(0)}, &rows);
    // The record's note is a number, the line's a text: none is kept.
    const RowToRecord convert(TMobilSepet::staticMeta(), rows, {{QStringLiteral("ACIKLAMA"), QString()}});
    const QHash<int, ItemExtras> extras = itemExtras(c.db(), rows, QStringLiteral("STOKNO"), 0, rows.recordCount());
    TMobilSepetler list;
    for (int r = 0; r < rows.recordCount(); ++r) {
        auto *line = new TMobilSepet;
        convert.fill(*line, r);
        line->setResimVar(extras.value(line->StokNo()).resimvar);
        list.Add(line);
    }
    c.setResultRecord(&list);
}

// MobilSiparisKaydet(idnosu): the mobile app's confirmation that an order it
// sent is stored: the order's number when the order is the caller's (the
// access table has checked that), else 0. Nothing is written: an order is
// only ever made from the basket by SiparisKaydet, with its delivery choices.
void MobilSiparisKaydet(Call &c)
{
    const qint64 siparisno = c.intArg(0);
    const QVariant stored =
        store::scalar(c.db(), QStringLiteral("SELECT siparisno FROM siparis WHERE siparisno = ?"), {siparisno});
    c.setResult(stored.isValid() ? qint32(stored.toLongLong()) : 0);
}

} // namespace

void registerMobileMethods(Dispatcher &d)
{
    d.add({
        {"MobilStokara", MobilStokara},
        {"MobilStokaraGeri", MobilStokaraGeri},
        {"MobilStokaraAdimli", MobilStokaraAdimli},
        {"MobilStokNoAra", MobilStokNoAra},
        {"SepetMobilVer", [&d](Call &c) { SepetMobilVer(d, c); }},
        {"MobilSiparisKaydet", MobilSiparisKaydet},
    });
}

} // namespace server
