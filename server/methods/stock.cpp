// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The stock search and the item pictures, the departments, a dealer's request for an item it searched for, and
// the stock rows every list of items is made of.
#include "server/methods/methods.h"

#include "common/money.h"
#include "platform/dataset/packetbuilder.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "server/methods/inputchecks.h"
#include "server/methods/pricing.h"
#include "server/methods/readysearch.h"
#include "server/rpc/access.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/searchindex.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QBuffer>
#include <QCborArray>
#include <QDateTime>
#include <QImage>

#include <functional>
#include <memory>

namespace server {

using store::scalar;

namespace {

// StokAraGetir(kod, bilgi), and the older searches of the same signature
// (StokAraOskel, StokAraTarnis, StokAraTarnis2, StokAraPevar, Kovandi): one
// catalogue, one search, priced for the record's account.
void StokAraGetir(Call &c)
{
    c.setResultPacket(searchStock(c.db(), c.text(0), c.signIn(1)).packet);
}

// StokAra(kod, carino, satici): the same search for an account given as
// text (the access table has read it as a number the caller may use); the
// caller's customer type (satici) does not change it.
void StokAra(Call &c)
{
    c.setResultPacket(searchStock(c.db(), c.text(0), c.text(1).trimmed().toInt()).packet);
}

// PevardeAra(s): the same search without a record, priced for the caller's
// own account.
void PevardeAra(Call &c)
{
    c.setResultPacket(searchStock(c.db(), c.text(0), c.caller().account).packet);
}

// DepartmanlariGetir(): the departments the catalogue is divided into (the
// items' main groups, which the sales report calls DEPARTMAN), with how many
// items each holds.
void DepartmanlariGetir(Call &c)
{
    SqlRows q(c.db(), QStringLiteral("SELECT anagrup, COUNT(*) FROM stok WHERE anagrup <> '' GROUP BY anagrup"
                                     " ORDER BY anagrup"));
    ds::PacketBuilder rows;
    addColumns(rows, c.method());
    while (q.next()) {
        rows.appendRow();
        copyValues(q, rows, 2);
    }
    c.setResultPacket(rows.finish());
}

// AramaGonderAl(b, kod, Adet): a dealer asks the distributor for an item it
// searched for, in a quantity; the request goes to the staff through the
// mail outbox, as the other requests do.
void AramaGonderAl(Call &c)
{
    const TSonucBilgisi *b = c.signIn(0);
    const QString kod = checkedText(c, 1, QStringLiteral("Aranan"), MaxFieldLength).trimmed();
    if (kod.isEmpty())
        badInput(QStringLiteral("Aranan stok boş olamaz."));
    const int adet = c.intArg(2);
    requireQuantity(adet);
    QSqlQuery account = store::exec(c.db(), QStringLiteral("SELECT carikod, cariadi FROM musteri WHERE carino = ?"),
                                    {b->CARINO()});
    const bool known = account.next();
    queueRequestMail(c, c.caller().workstation, QStringLiteral("Stok Arama İsteği"),
                     QStringLiteral("%1 için %2 adet istek").arg(kod).arg(adet),
                     {{QStringLiteral("aranan"), kod},
                      {QStringLiteral("adet"), adet},
                      {QStringLiteral("carino"), b->CARINO()},
                      {QStringLiteral("carikod"), known ? account.value(0).toString() : QString()},
                      {QStringLiteral("firmaadi"), known ? account.value(1).toString() : QString()},
                      {QStringLiteral("kullaniciadi"), c.caller().userName}});
}

// --- pictures: one JPEG per item, in the forms the callers take

// ResimVer5(stokno, out boy): the bytes as a stream. No picture: size 0 and
// no stream at all.
void ResimVer5(Call &c)
{
    const QByteArray jpeg = stockPicture(c.db(), c.intArg(0));
    c.setOut(1, qint64(jpeg.size()));
    if (!jpeg.isEmpty())
        c.setResultStream(jpeg);
}

// ResimVer6(stokno, out boy): the bytes as a JSON array of numbers (0-255),
// the way a stream travels as JSON; empty without a picture.
void ResimVer6(Call &c)
{
    const QByteArray jpeg = stockPicture(c.db(), c.intArg(0));
    QCborArray bytes;
    for (const char b : jpeg)
        bytes.append(qint64(quint8(b)));
    c.setOut(1, qint64(jpeg.size()));
    c.setResult(bytes);
}

// Pictures travel as text in upper-case hexadecimal, as the announcements' do.
QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// BuyukResimVer(stokno, out boy): the picture as it is stored, as text; boy
// is its size in bytes (0 and "" without a picture).
void BuyukResimVer(Call &c)
{
    const QByteArray jpeg = stockPicture(c.db(), c.intArg(0));
    c.setOut(1, qint32(jpeg.size()));
    c.setResult(hexText(jpeg));
}

// KucukResimVer(stokno): the picture made small for a list (at most
// ThumbnailSide pixels each way), as text; "" without a picture.
constexpr int ThumbnailSide = 120;

void KucukResimVer(Call &c)
{
    const QByteArray jpeg = stockPicture(c.db(), c.intArg(0));
    QImage image;
    if (jpeg.isEmpty() || !image.loadFromData(jpeg, "JPEG")) {
        c.setResult(hexText(jpeg));
        return;
    }
    if (image.width() > ThumbnailSide || image.height() > ThumbnailSide)
        image = image.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray small;
    QBuffer buffer(&small);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 85))
        throw ServerError(QStringLiteral("%1 numaralı stokun küçük resmi yapılamadı.").arg(c.intArg(0)),
                          QStringLiteral("EServerError"));
    c.setResult(hexText(small));
}

// HttpResimVer(stokno): readies the picture for a web address. This server
// hands pictures out through the calls above only, so there is nothing to
// ready; an item that does not exist is refused.
void HttpResimVer(Call &c)
{
    if (!scalar(c.db(), QStringLiteral("SELECT 1 FROM stok WHERE stokno = ?"), {c.intArg(0)}).isValid())
        badInput(QStringLiteral("%1 numaralı stok bulunamadı.").arg(c.intArg(0)));
}

} // namespace

QByteArray stockPicture(QSqlDatabase db, int stokno)
{
    return scalar(db, QStringLiteral("SELECT resim FROM stok_resim WHERE stokno = ?"), {stokno}).toByteArray();
}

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

    // q: the database's rows (SqlRows) or rows kept ready (ready::Row).
    template<typename Source>
    void write(const Source &q)
    {
        m_rows.appendRow();
        copy(q, 25);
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
    void copy(const SqlRows &q, int count) { copyValues(q, m_rows, count); }
    // As copyValues, from a row kept ready (its values were read by the
    // field's type: readyKinds).
    void copy(const ready::Row &q, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (q.isNull(i))
                continue;
            switch (m_rows.fieldType(i)) {
            case ds::FieldType::Integer:
            case ds::FieldType::LargeInt:
            case ds::FieldType::Boolean: m_rows.setInteger(i, q.integer(i)); break;
            case ds::FieldType::Float:
            case ds::FieldType::Currency: m_rows.setFloat(i, q.real(i)); break;
            case ds::FieldType::Text: m_rows.setText(i, q.utf8(i)); break;
            case ds::FieldType::Blob: m_rows.setBytes(i, q.utf8(i)); break;
            case ds::FieldType::DateTime:
                m_rows.setDateTime(i, QDateTime::fromString(q.text(i), Qt::ISODateWithMs).toMSecsSinceEpoch());
                break;
            }
        }
    }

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

// How each column of StockSelect is kept ready: the first 25 as their
// fields' types (what copyValues reads), then as StockRowWriter reads them.
std::vector<ready::Rows::Kind> readyKinds(const ds::PacketBuilder &rows)
{
    using Kind = ready::Rows::Kind;
    std::vector<Kind> kinds;
    for (int i = 0; i < 25; ++i) {
        switch (rows.fieldType(i)) {
        case ds::FieldType::Integer:
        case ds::FieldType::LargeInt:
        case ds::FieldType::Boolean: kinds.push_back(Kind::Integer); break;
        case ds::FieldType::Float:
        case ds::FieldType::Currency: kinds.push_back(Kind::Real); break;
        default: kinds.push_back(Kind::Text); break;
        }
    }
    kinds[22] = Kind::Real; // KDV, also read as a number for the price with VAT
    for (Kind k : {Kind::Real, Kind::Integer, Kind::Real, Kind::Integer, Kind::Text})
        kinds.push_back(k);
    return kinds;
}

// The stock stamp: raised by the triggers on `stok` with every change.
qint64 stockStamp(QSqlDatabase db)
{
    SqlRows q(db, QStringLiteral("SELECT n FROM stok_surum"));
    return q.next() ? q.integer(0) : -1;
}

// The rows of the items found, in the order found, through write(row).
template<typename Write>
void readFound(QSqlDatabase db, const std::vector<qint64> &found, Write &&write, const std::function<void()> &restart)
{
    // One statement for all, the rows in the order found.
    const QString list = store::idList(found);
    if (store::config().isPostgres()) {
        SqlRows q(db,
                  StockSelect + QStringLiteral("unnest(CAST(? AS BIGINT[])) WITH ORDINALITY AS j (stokno, n)"
                                               " JOIN stok s ON s.stokno = j.stokno ORDER BY j.n"),
                  {list});
        while (q.next())
            write(q);
        return;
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
                write(q);
        }
    }
    if (!inOrder) {
        restart();
        SqlRows q(db, StockSelect + QStringLiteral("json_each(?) j JOIN stok s ON s.stokno = j.value ORDER BY j.key"),
                  {list});
        while (q.next())
            write(q);
    }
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
    return searchStock(db, text, signIn ? signIn->CARINO() : 0);
}

ResultPacket searchStock(QSqlDatabase db, const QString &text, int carino)
{
    ds::PacketBuilder rows;
    addColumns(rows, *remote::catalogue().find(QStringLiteral("StokAraGetir")));
    const QString trimmed = text.trimmed();
    if (trimmed.size() > 200)
        return finished(rows);
    // Read before the search: a change committed meanwhile makes what this
    // search keeps older than the stamp the next one reads.
    const QString readyKey = ready::keyOf(trimmed);
    const qint64 stamp = readyKey.isEmpty() ? -1 : stockStamp(db);
    searchindex::catchUp(db);
    // Benchmarks of very large results raise the cap through the environment.
    const int limit = std::max(MaxSearchRows, qEnvironmentVariableIntValue("DALMIRO_MAX_SEARCH_ROWS"));
    if (stamp >= 0) {
        const QString database = db.databaseName() + u'@' + db.hostName() + u':' + QString::number(db.port());
        std::shared_ptr<const ready::Rows> kept = ready::find(database, readyKey, limit, stamp);
        if (!kept) {
            auto made = std::make_shared<ready::Rows>(readyKinds(rows));
            const std::vector<qint64> found = searchindex::find(db, trimmed, limit);
            if (!found.empty())
                readFound(db, found, [&](const SqlRows &q) { made->append(q); },
                          [&] { made = std::make_shared<ready::Rows>(readyKinds(rows)); });
            ready::keep(database, readyKey, limit, stamp, made);
            kept = made;
        }
        if (kept->count() == 0)
            return finished(rows);
        // Each account's prices are applied as the packet is written.
        StockRowWriter writer(db, rows, carino);
        rows.reserve(kept->count());
        ready::Row row;
        for (int r = 0; r < kept->count(); ++r) {
            kept->read(r, &row);
            writer.write(row);
        }
        return finished(rows);
    }
    const std::vector<qint64> found = searchindex::find(db, trimmed, limit);
    if (found.empty())
        return finished(rows);
    StockRowWriter writer(db, rows, carino);
    rows.reserve(int(found.size()));
    readFound(db, found, [&](const SqlRows &q) { writer.write(q); }, [&] { rows.clearRows(); });
    return finished(rows);
}

void registerStockMethods(Dispatcher &d)
{
    d.add({
        {"StokAraGetir", StokAraGetir},
        {"StokAraOskel", StokAraGetir},
        {"StokAraTarnis", StokAraGetir},
        {"StokAraTarnis2", StokAraGetir},
        {"StokAraPevar", StokAraGetir},
        {"Kovandi", StokAraGetir},
        {"StokAra", StokAra},
        {"PevardeAra", PevardeAra},
        {"DepartmanlariGetir", DepartmanlariGetir},
        {"AramaGonderAl", AramaGonderAl},
        {"ResimVer5", ResimVer5},
        {"ResimVer6", ResimVer6},
        {"BuyukResimVer", BuyukResimVer},
        {"KucukResimVer", KucukResimVer},
        {"HttpResimVer", HttpResimVer},
    });
}

} // namespace server
