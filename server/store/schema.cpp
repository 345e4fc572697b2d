// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The tables, their indexes and what an older database is brought up to.
#include "server/store/store.h"

#include "server/store/passwords.h"
#include "server/store/searchindex.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace server {

namespace {

const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS ayar (anahtar TEXT PRIMARY KEY, deger TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS dosya (ad TEXT PRIMARY KEY, veri %BLOB% NOT NULL)",
    "CREATE TABLE IF NOT EXISTS satici (saticino INTEGER PRIMARY KEY, adi TEXT NOT NULL, mail TEXT NOT NULL,"
    " telefon TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS musteri (carino INTEGER PRIMARY KEY, carikod TEXT NOT NULL, cariadi TEXT NOT NULL,"
    " musteritipi INTEGER NOT NULL, aktif INTEGER NOT NULL, saticino INTEGER NOT NULL,"
    " adres1 TEXT NOT NULL, adres2 TEXT NOT NULL, ilce TEXT NOT NULL, sehir TEXT NOT NULL, ulke TEXT NOT NULL,"
    " tel1 TEXT NOT NULL, tel2 TEXT NOT NULL, gsm TEXT NOT NULL, fax1 TEXT NOT NULL, fax2 TEXT NOT NULL,"
    " email TEXT NOT NULL, vergidairesi TEXT NOT NULL, vergino TEXT NOT NULL, yetkili TEXT NOT NULL,"
    " anagrup TEXT NOT NULL, altgrup TEXT NOT NULL, ozelkod TEXT NOT NULL,"
    " isk1 DOUBLE PRECISION NOT NULL, isk2 DOUBLE PRECISION NOT NULL, isk3 DOUBLE PRECISION NOT NULL,"
    " isk4 DOUBLE PRECISION NOT NULL, tlborc DOUBLE PRECISION NOT NULL, tlalacak DOUBLE PRECISION NOT NULL,"
    " siparis_red TEXT NOT NULL, vade INTEGER NOT NULL DEFAULT 30, ara TEXT NOT NULL DEFAULT '')",
    // saticino: the sales representative a user of a representative account
    // stands for; the accounts of that representative's portfolio are theirs.
    "CREATE TABLE IF NOT EXISTS kullanici (sirano %PK%, adi TEXT NOT NULL, sifre TEXT NOT NULL,"
    " mail TEXT NOT NULL, carino INTEGER NOT NULL, saticino INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS istasyon (bilgisayarid TEXT PRIMARY KEY, kullanici INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS stok (stokno INTEGER PRIMARY KEY, kod TEXT NOT NULL, kod_ara %KEY% NOT NULL,"
    " barkod TEXT NOT NULL, barkod_ara %KEY% NOT NULL, barkodno INTEGER NOT NULL,"
    " oem1 TEXT NOT NULL, oem2 TEXT NOT NULL, oem3 TEXT NOT NULL, oem4 TEXT NOT NULL, oemno TEXT NOT NULL,"
    " adi TEXT NOT NULL, digeradi TEXT NOT NULL, marka TEXT NOT NULL, model TEXT NOT NULL,"
    " finishkod TEXT NOT NULL, ureticikodu TEXT NOT NULL, anagrup TEXT NOT NULL, altgrup TEXT NOT NULL,"
    " ozelkod TEXT NOT NULL, pkod TEXT NOT NULL, dpkod TEXT NOT NULL, birim TEXT NOT NULL,"
    " kdv DOUBLE PRECISION NOT NULL, fiyat DOUBLE PRECISION NOT NULL, kampanyali INTEGER NOT NULL,"
    " kampfiyat DOUBLE PRECISION NOT NULL, durum INTEGER NOT NULL, kalan DOUBLE PRECISION NOT NULL,"
    " alinansiparis DOUBLE PRECISION NOT NULL, verilensiparis DOUBLE PRECISION NOT NULL,"
    " yeni INTEGER NOT NULL, resimvar INTEGER NOT NULL, aktif INTEGER NOT NULL DEFAULT 1)",
    "CREATE INDEX IF NOT EXISTS stok_kod ON stok (kod_ara)",
    "CREATE INDEX IF NOT EXISTS musteri_satici ON musteri (saticino)",
    // A representative's portfolio: the accounts the server assigns to each
    // sales representative (a customer may have more than one).
    "CREATE TABLE IF NOT EXISTS portfoy (saticino INTEGER NOT NULL, carino INTEGER NOT NULL,"
    " PRIMARY KEY (saticino, carino))",
    "CREATE TABLE IF NOT EXISTS stok_resim (stokno INTEGER PRIMARY KEY, resim %BLOB% NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sepet (sirano %PK%, carino INTEGER NOT NULL, stokno INTEGER NOT NULL,"
    " miktar DOUBLE PRECISION NOT NULL, kdv DOUBLE PRECISION NOT NULL, birimfiyat DOUBLE PRECISION NOT NULL,"
    " ind1 DOUBLE PRECISION NOT NULL, ind2 DOUBLE PRECISION NOT NULL, ind3 DOUBLE PRECISION NOT NULL,"
    " ind4 DOUBLE PRECISION NOT NULL, k INTEGER NOT NULL, verenid INTEGER NOT NULL, sec INTEGER NOT NULL,"
    " tarih TEXT NOT NULL, fiyatveren INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS sepet_carino ON sepet (carino)",
    "CREATE TABLE IF NOT EXISTS teslim (id INTEGER PRIMARY KEY, adi TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS siparis (siparisno %PK%, carino INTEGER NOT NULL, tarih TEXT NOT NULL,"
    " teslimid INTEGER NOT NULL, kargoid INTEGER NOT NULL, kargoyeni INTEGER NOT NULL, aciklama TEXT NOT NULL,"
    " verenid INTEGER NOT NULL, durum TEXT NOT NULL, bizim_mesaj TEXT NOT NULL, satici_notu TEXT NOT NULL,"
    " toplam DOUBLE PRECISION NOT NULL, indirim DOUBLE PRECISION NOT NULL, vergi DOUBLE PRECISION NOT NULL,"
    " net DOUBLE PRECISION NOT NULL)",
    "CREATE INDEX IF NOT EXISTS siparis_carino ON siparis (carino)",
    // The representatives' status board counts a portfolio's orders by
    // status, and their reports take a date range.
    "CREATE INDEX IF NOT EXISTS siparis_durum ON siparis (carino, durum)",
    "CREATE INDEX IF NOT EXISTS siparis_tarih ON siparis (tarih)",
    "CREATE TABLE IF NOT EXISTS siparis_satir (idno %PK%, siparisno INTEGER NOT NULL, stokno INTEGER NOT NULL,"
    " miktar DOUBLE PRECISION NOT NULL, birimfiyat DOUBLE PRECISION NOT NULL,"
    " ind1 DOUBLE PRECISION NOT NULL, ind2 DOUBLE PRECISION NOT NULL, ind3 DOUBLE PRECISION NOT NULL,"
    " ind4 DOUBLE PRECISION NOT NULL, kdv DOUBLE PRECISION NOT NULL, k INTEGER NOT NULL,"
    " tutar DOUBLE PRECISION NOT NULL, indirimtutar DOUBLE PRECISION NOT NULL,"
    " netbirimfiyat DOUBLE PRECISION NOT NULL, vergitutari DOUBLE PRECISION NOT NULL,"
    " nettutar DOUBLE PRECISION NOT NULL, kalan DOUBLE PRECISION NOT NULL, durum INTEGER NOT NULL,"
    " teslimedilen DOUBLE PRECISION NOT NULL DEFAULT 0, ilkfiyat DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " stokhar_no BIGINT NOT NULL DEFAULT 0, fiyatveren INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS siparis_satir_no ON siparis_satir (siparisno)",
    // Orders after sending: cargo kinds and carriers, the item index of the
    // order movements, each balance change with what it replaced, and the
    // counter the lines' movement numbers come from.
    "CREATE TABLE IF NOT EXISTS kargo_cinsi (id INTEGER PRIMARY KEY, adi TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS kargo_firma (id INTEGER PRIMARY KEY, adi TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS siparis_satir_stok ON siparis_satir (stokno)",
    "CREATE TABLE IF NOT EXISTS bakiye_hareket (sirano %PK%, stokhar_no BIGINT NOT NULL, idno BIGINT NOT NULL,"
    " islem TEXT NOT NULL, eski_kalan DOUBLE PRECISION NOT NULL, yeni_kalan DOUBLE PRECISION NOT NULL,"
    " eski_fiyat DOUBLE PRECISION NOT NULL, yeni_fiyat DOUBLE PRECISION NOT NULL,"
    " eski_ind DOUBLE PRECISION NOT NULL, yeni_ind DOUBLE PRECISION NOT NULL, kullanici INTEGER NOT NULL,"
    " zaman TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sayac (ad TEXT PRIMARY KEY, deger BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS duyuru (sirano INTEGER PRIMARY KEY, baslik TEXT NOT NULL, arama TEXT NOT NULL,"
    " resim %BLOB% NOT NULL)",
    // ag_adresi: the caller's network address, which the limits on requests count by.
    "CREATE TABLE IF NOT EXISTS giden_posta (id %PK%, idsi TEXT NOT NULL, baslik TEXT NOT NULL,"
    " konu TEXT NOT NULL, alanlar TEXT NOT NULL, zaman TEXT NOT NULL, ag_adresi TEXT NOT NULL DEFAULT '')",
    // Documents every dealer may download: the description the list shows, the
    // path it had on the distributor's side (its extension tells the kind),
    // the file name it is saved under, and its bytes.
    "CREATE TABLE IF NOT EXISTS belge (sirano INTEGER PRIMARY KEY, aciklama TEXT NOT NULL, dosyayol TEXT NOT NULL,"
    " adi TEXT NOT NULL, veri %BLOB% NOT NULL)",
    // The account's movements, in statement order by date and number; each
    // invoice, collection and card payment hangs off its movement's idno.
    "CREATE TABLE IF NOT EXISTS cari_hareket (idno %PK%, carino INTEGER NOT NULL, tarih TEXT NOT NULL,"
    " turadi TEXT NOT NULL, evrak TEXT NOT NULL, borc DOUBLE PRECISION NOT NULL,"
    " alacak DOUBLE PRECISION NOT NULL, kur TEXT NOT NULL, aciklama TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS cari_hareket_carino ON cari_hareket (carino, tarih, idno)",
    "CREATE TABLE IF NOT EXISTS fatura (idno INTEGER PRIMARY KEY, carino INTEGER NOT NULL, evrakno TEXT NOT NULL,"
    " tarih TEXT NOT NULL, tipi TEXT NOT NULL, vade INTEGER NOT NULL, saticiadi TEXT NOT NULL,"
    " siparisno INTEGER NOT NULL, siparistarihi TEXT NOT NULL, irsaliyeno TEXT NOT NULL,"
    " irsaliyetarihi TEXT NOT NULL, toplam DOUBLE PRECISION NOT NULL, indirim DOUBLE PRECISION NOT NULL,"
    " matrah DOUBLE PRECISION NOT NULL, kdvtutar DOUBLE PRECISION NOT NULL, kdvdahil DOUBLE PRECISION NOT NULL)",
    "CREATE TABLE IF NOT EXISTS fatura_satir (sirano %PK%, idno INTEGER NOT NULL, stokno INTEGER NOT NULL,"
    " miktar DOUBLE PRECISION NOT NULL, birimfiyat DOUBLE PRECISION NOT NULL, ind1 DOUBLE PRECISION NOT NULL,"
    " ind2 DOUBLE PRECISION NOT NULL, ind3 DOUBLE PRECISION NOT NULL, ind4 DOUBLE PRECISION NOT NULL,"
    " kdv DOUBLE PRECISION NOT NULL, tutar DOUBLE PRECISION NOT NULL, indirimtutar DOUBLE PRECISION NOT NULL,"
    " netbirimfiyat DOUBLE PRECISION NOT NULL, nettutar DOUBLE PRECISION NOT NULL,"
    " vergitutari DOUBLE PRECISION NOT NULL, aciklama TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS fatura_satir_idno ON fatura_satir (idno)",
    "CREATE TABLE IF NOT EXISTS tahsilat_kalem (sirano %PK%, idno INTEGER NOT NULL, tarih TEXT NOT NULL,"
    " turu TEXT NOT NULL, cins TEXT NOT NULL, evrakno TEXT NOT NULL, vade TEXT NOT NULL,"
    " tutar DOUBLE PRECISION NOT NULL, aciklama TEXT NOT NULL, ref TEXT NOT NULL, saat TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS tahsilat_kalem_idno ON tahsilat_kalem (idno)",
    // A card payment taken on the payment page; anahtar is the form's one-time
    // key, so a form sent twice finds the payment it already made.
    // Registration requests sent from the web form (the web side writes
    // them), and what the distributor decided on a request of either kind
    // (kaynak 'form': istek_formu.id, 'posta': giden_posta.id, in istekno).
    "CREATE TABLE IF NOT EXISTS istek_formu (id %PK%, carino TEXT NOT NULL, kullanici TEXT NOT NULL, idsi TEXT NOT NULL,"
    " firmaadi TEXT NOT NULL, yetkili TEXT NOT NULL, telefon TEXT NOT NULL, mail TEXT NOT NULL, adres TEXT NOT NULL,"
    " ilce TEXT NOT NULL, sehir TEXT NOT NULL, vd TEXT NOT NULL, vn TEXT NOT NULL, aciklama TEXT NOT NULL,"
    " zaman TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS istek_karar (kaynak TEXT NOT NULL, istekno BIGINT NOT NULL, durum TEXT NOT NULL,"
    " sebep TEXT NOT NULL, kullanici INTEGER NOT NULL, zaman TEXT NOT NULL, PRIMARY KEY (kaynak, istekno))",
    // Workstations the distributor turned off, kept to be turned on again.
    "CREATE TABLE IF NOT EXISTS istasyon_pasif (bilgisayarid TEXT PRIMARY KEY, kullanici INTEGER NOT NULL,"
    " zaman TEXT NOT NULL)",
    // The outbox's delivery through the distributor's mail relay, one row per
    // outbox row taken up (id: giden_posta.id): durum bekliyor, gonderiliyor
    // (claimed by sahip until sonraki), gonderildi or basarisiz; the attempts,
    // the next attempt (Unix seconds), when delivery began, the last reason.
    "CREATE TABLE IF NOT EXISTS posta_teslim (id BIGINT PRIMARY KEY, durum TEXT NOT NULL, deneme INTEGER NOT NULL,"
    " sonraki BIGINT NOT NULL, baslangic BIGINT NOT NULL, sebep TEXT NOT NULL, sahip TEXT NOT NULL, zaman TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS posta_teslim_durum ON posta_teslim (durum, sonraki)",
    "CREATE TABLE IF NOT EXISTS sanalpos (sirano %PK%, idno INTEGER NOT NULL UNIQUE, carino INTEGER NOT NULL,"
    " tutar DOUBLE PRECISION NOT NULL, kart TEXT NOT NULL, sahibi TEXT NOT NULL, zaman TEXT NOT NULL,"
    " anahtar TEXT NOT NULL UNIQUE, pdf %BLOB% NOT NULL)",
    // A payment the payment page started: the one-time key its form carries,
    // bound to the account, the most it may take and until when.
    "CREATE TABLE IF NOT EXISTS odeme_formu (anahtar TEXT PRIMARY KEY, carino INTEGER NOT NULL,"
    " azami DOUBLE PRECISION NOT NULL, bitis TEXT NOT NULL, ag_adresi TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS odeme_formu_bitis ON odeme_formu (bitis)",
    "CREATE INDEX IF NOT EXISTS odeme_formu_adres ON odeme_formu (ag_adresi, bitis)",
};

// Columns that came after the first databases were made: added to an older
// database on start, then filled by the statement given (if any).
struct AddedColumn
{
    const char *table, *column, *definition, *fill;
};
const AddedColumn AddedColumns[] = {
    // A representative account's users stand for that account's representative.
    {"kullanici", "saticino", "INTEGER NOT NULL DEFAULT 0",
     "UPDATE kullanici SET saticino = (SELECT m.saticino FROM musteri m WHERE m.carino = kullanici.carino)"
     " WHERE carino IN (SELECT carino FROM musteri WHERE musteritipi IN (1, 2))"},
    // Who set a basket or order line's price when it is not the server's (0).
    {"sepet", "fiyatveren", "INTEGER NOT NULL DEFAULT 0", nullptr},
    {"siparis_satir", "fiyatveren", "INTEGER NOT NULL DEFAULT 0", nullptr},
    // A customer's payment term in days, and the folded text a
    // representative's customer search looks in (written by the server).
    {"musteri", "vade", "INTEGER NOT NULL DEFAULT 30", nullptr},
    {"musteri", "ara", "TEXT NOT NULL DEFAULT ''", nullptr},
    // The distributor's tool: items no longer in the catalogue (never
    // deleted: orders refer to them), orders taken out to the ERP (when),
    // the ERP's own key of a statement movement, users turned off, and the
    // outbox's recipient ('' the distributor) and kind ('' a request mail).
    {"stok", "aktif", "INTEGER NOT NULL DEFAULT 1", nullptr},
    {"siparis", "aktarim", "TEXT NOT NULL DEFAULT ''", nullptr},
    {"cari_hareket", "erpno", "TEXT NOT NULL DEFAULT ''", nullptr},
    {"kullanici", "aktif", "INTEGER NOT NULL DEFAULT 1", nullptr},
    {"giden_posta", "alici", "TEXT NOT NULL DEFAULT ''", nullptr},
    {"giden_posta", "tur", "TEXT NOT NULL DEFAULT ''", nullptr},
    // Raised to end the identity of the user's open connections
    // (docs/server.md, "Who may call what").
    {"kullanici", "surum", "INTEGER NOT NULL DEFAULT 0", nullptr},
    {"giden_posta", "ag_adresi", "TEXT NOT NULL DEFAULT ''", nullptr},
};

// Indexes on added columns, made once the columns are there.
const char *const LaterIndexes[] = {
    "CREATE INDEX IF NOT EXISTS giden_posta_idsi ON giden_posta (idsi, zaman)",
    "CREATE INDEX IF NOT EXISTS giden_posta_adres ON giden_posta (ag_adresi, zaman)",
    "CREATE INDEX IF NOT EXISTS siparis_aktarim ON siparis (aktarim)",
    "CREATE INDEX IF NOT EXISTS cari_hareket_erpno ON cari_hareket (erpno)",
};

bool hasTable(QSqlDatabase db, const QString &table)
{
    return store::config().isPostgres()
               ? store::scalar(db, QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_name = ?"), {table})
                     .isValid()
               : store::scalar(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
                     .isValid();
}

bool hasColumn(QSqlDatabase db, const QString &table, const QString &column)
{
    return store::config().isPostgres()
               ? store::scalar(db, QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_name = ? AND column_name = ?"),
                               {table, column})
                     .isValid()
               : store::scalar(db, QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {table, column}).isValid();
}

} // namespace

namespace store {

namespace {

// Prepares the order tables of a database made before they had every
// column (delivered quantity, first price, movement number).
void upgradeOrderTables(QSqlDatabase db)
{
    // Databases from before lines kept their deliveries, first price and
    // movement number: lines so far were delivered as far as they are not open.
    const QSqlRecord columns = db.record(QStringLiteral("siparis_satir"));
    if (!columns.contains(QStringLiteral("stokhar_no"))) {
        store::Transaction t(db);
        exec(db, QStringLiteral("ALTER TABLE siparis_satir ADD COLUMN teslimedilen DOUBLE PRECISION NOT NULL DEFAULT 0"));
        exec(db, QStringLiteral("ALTER TABLE siparis_satir ADD COLUMN ilkfiyat DOUBLE PRECISION NOT NULL DEFAULT 0"));
        exec(db, QStringLiteral("ALTER TABLE siparis_satir ADD COLUMN stokhar_no BIGINT NOT NULL DEFAULT 0"));
        exec(db, QStringLiteral("UPDATE siparis_satir SET teslimedilen = miktar - kalan, ilkfiyat = birimfiyat,"
                                " stokhar_no = idno"));
        t.commit();
    }
    exec(db, QStringLiteral("INSERT INTO sayac (ad, deger) SELECT 'stokhar',"
                            " (SELECT COALESCE(MAX(stokhar_no), 0) FROM siparis_satir)"
                            " WHERE NOT EXISTS (SELECT 1 FROM sayac WHERE ad = 'stokhar')"));
    if (config().isPostgres()) {
        // A new sequence goes on from the counter row, which gave out every
        // number so far.
        exec(db, QStringLiteral("CREATE SEQUENCE IF NOT EXISTS stokhar_sira"));
        QSqlQuery used = exec(db, QStringLiteral("SELECT is_called FROM stokhar_sira"));
        if (used.next() && !used.value(0).toBool())
            exec(db, QStringLiteral("SELECT setval('stokhar_sira', GREATEST(1, (SELECT COALESCE(MAX(stokhar_no), 0)"
                                    " FROM siparis_satir), (SELECT deger FROM sayac WHERE ad = 'stokhar')))"));
    }
}

} // namespace

void createSchema(QSqlDatabase db)
{
    const bool hadPortfolio = hasTable(db, QStringLiteral("portfoy"));
    for (const char *statement : Schema)
        exec(db, dialect(QString::fromLatin1(statement)));
    // An older database's portfolios: each customer its own representative's.
    if (!hadPortfolio)
        exec(db, QStringLiteral("INSERT INTO portfoy (saticino, carino) SELECT saticino, carino FROM musteri"
                                " WHERE musteritipi NOT IN (1, 2) AND saticino > 0"));
    // A basket holds one line per item, which a unique index keeps true under
    // concurrent adds; lines that an older database holds twice are merged
    // into the first before the index is made.
    const bool hasLineIndex =
        scalar(db,
               config().isPostgres() ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE indexname = ?")
                                     : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
               {QStringLiteral("sepet_satir")})
            .isValid();
    if (!hasLineIndex) {
        Transaction t(db);
        exec(db, QStringLiteral("UPDATE sepet SET miktar = (SELECT SUM(d.miktar) FROM sepet d WHERE d.carino = sepet.carino"
                                " AND d.stokno = sepet.stokno) WHERE sirano IN (SELECT MIN(sirano) FROM sepet"
                                " GROUP BY carino, stokno HAVING COUNT(*) > 1)"));
        exec(db, QStringLiteral("DELETE FROM sepet WHERE sirano NOT IN (SELECT MIN(sirano) FROM sepet GROUP BY carino, stokno)"));
        exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS sepet_satir ON sepet (carino, stokno)"));
        t.commit();
    }
    upgradeOrderTables(db);
    for (const AddedColumn &c : AddedColumns) {
        const QString table = QLatin1StringView(c.table);
        if (hasColumn(db, table, QLatin1StringView(c.column)))
            continue;
        exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, QLatin1StringView(c.column), QLatin1StringView(c.definition)));
        if (c.fill)
            exec(db, QString::fromLatin1(c.fill));
    }
    for (const char *statement : LaterIndexes)
        exec(db, QString::fromLatin1(statement));
    // After the columns: its triggers name stok.aktif.
    searchindex::create(db);
    writeCustomerSearchKeys(db);
}

int hashClearPasswords(QSqlDatabase db)
{
    // Hashing costs milliseconds a row: read first, write in one transaction.
    std::vector<std::pair<qint64, QString>> clear;
    QSqlQuery q = exec(db, QStringLiteral("SELECT sirano, sifre FROM kullanici"));
    while (q.next()) {
        if (!passwords::isHash(q.value(1).toString()))
            clear.emplace_back(q.value(0).toLongLong(), q.value(1).toString());
    }
    q.finish();
    if (clear.empty())
        return 0;
    Transaction t(db);
    for (const auto &[sirano, password] : clear)
        exec(db, QStringLiteral("UPDATE kullanici SET sifre = ? WHERE sirano = ? AND sifre = ?"),
             {passwords::hash(password), sirano, password});
    t.commit();
    return int(clear.size());
}

bool isInitialised(QSqlDatabase db)
{
    return scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = ?"), {QStringLiteral("version")}).isValid();
}

bool isSeeded(QSqlDatabase db)
{
    return scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = ?"), {QStringLiteral("seed")}).isValid();
}

} // namespace store

} // namespace server
