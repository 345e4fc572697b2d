// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/demo/seed.h"

#include "common/signature.h"

#include "server/demo/accountseed.h"
#include "server/demo/gif.h"
#include "server/demo/seedcatalogue.h"
#include "server/methods/methods.h"
#include "server/methods/salesrep.h"
#include "server/rpc/call.h"
#include "server/store/passwords.h"
#include "server/store/searchindex.h"
#include "server/store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <random>

using namespace Qt::StringLiterals;

namespace server {

using store::exec;

namespace demo {
// Maps a customer type to the fixed account number of its demo customer: types 1 to 4 each have
// their own, and any other value falls back to the dealer account.
int accountOfType(int customerType)
{
    switch (customerType) {
    case 1: return SalesRep1Account;
    case 2: return SalesRep2Account;
    case 3: return Type3Account;
    case 4: return Type4Account;
    default: return DealerAccount;
    }
}
} // namespace demo

namespace {

// Pairs of a short code, used as the stock code prefix, and the name stored in marka.
const char *const Brands[][2] = {
    {"DLM", "DALMERA"}, {"KRV", "KORVEX"}, {"FRN", "FRENTAS"}, {"NRS", "NORSIL"},
    {"TKP", "TEKPAR"},  {"VRT", "VORTAN"}, {"EZM", "EZMIRA"},  {"BLK", "BALKORA"},
};

// A row's index is the part number that the shared OEM numbers in insertStock are built from.
const char *const Parts[][3] = {
    // name, main group, sub group
    {"FREN BALATASI ÖN", "FREN", "BALATA"},          {"FREN BALATASI ARKA", "FREN", "BALATA"},
    {"FREN DİSKİ ÖN", "FREN", "DİSK"},               {"YAĞ FİLTRESİ", "FİLTRE", "YAĞ"},
    {"HAVA FİLTRESİ", "FİLTRE", "HAVA"},             {"POLEN FİLTRESİ", "FİLTRE", "POLEN"},
    {"YAKIT FİLTRESİ", "FİLTRE", "YAKIT"},           {"DEBRİYAJ SETİ", "ŞANZIMAN", "DEBRİYAJ"},
    {"AMORTİSÖR ÖN SAĞ", "SÜSPANSİYON", "AMORTİSÖR"}, {"AMORTİSÖR ARKA", "SÜSPANSİYON", "AMORTİSÖR"},
    {"TRİGER SETİ", "MOTOR", "TRİGER"},              {"SU POMPASI", "MOTOR", "SOĞUTMA"},
    {"BUJİ TAKIMI", "ATEŞLEME", "BUJİ"},             {"ROTİL SOL", "ÖN DÜZEN", "ROTİL"},
    {"ROT BAŞI SAĞ", "ÖN DÜZEN", "ROT"},             {"SALINCAK ALT SOL", "ÖN DÜZEN", "SALINCAK"},
    {"RADYATÖR", "MOTOR", "SOĞUTMA"},                {"TERMOSTAT", "MOTOR", "SOĞUTMA"},
    {"SİLECEK SÜPÜRGESİ 600MM", "AKSESUAR", "SİLECEK"}, {"ŞARJ DİNAMOSU", "ELEKTRİK", "ŞARJ"},
    {"MARŞ MOTORU", "ELEKTRİK", "MARŞ"},             {"V KAYIŞI", "MOTOR", "KAYIŞ"},
    {"EGZOZ SUSTURUCU ARKA", "EGZOZ", "SUSTURUCU"},  {"STOP LAMBASI SAĞ", "AYDINLATMA", "STOP"},
};

const char *const Models[] = {"TALVI 1.4", "NORRA 1.6 D", "KESTRE 2.0", "AMVEL 1.2", "RUZEN 1.5", "ORVIA 1.3",
                              "SELKA 1.9", "MERVA 1.6"};

// A simple drawing per item: no fonts, so it works without a display.
QImage pictureOf(int seed, int w, int h)
{
    // The hue comes from seed*47 mod 360 and the outer disc takes the opposite hue, so
    // neighbouring items differ in colour; seed 5 gives hues 235 and 55.
    QImage image(w, h, QImage::Format_RGB32);
    const QColor base = QColor::fromHsv((seed * 47) % 360, 90, 235);
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.setBrush(QColor::fromHsv((seed * 47 + 180) % 360, 160, 200));
    const int r = std::min(w, h) / 3;
    p.drawEllipse(QPoint(w / 2, h / 2), r, r);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPoint(w / 2, h / 2), r / 3, r / 3);
    p.setPen(QPen(QColor(30, 30, 30), 2));
    for (int i = 0; i < 6; ++i) {
        // Six spokes 60 degrees apart, turned by seed radians, run from the white inner disc to
        // the edge of the outer one.
        const double a = i * 3.14159265 / 3 + seed;
        p.drawLine(QPointF(w / 2 + std::cos(a) * r / 3, h / 2 + std::sin(a) * r / 3),
                   QPointF(w / 2 + std::cos(a) * r, h / 2 + std::sin(a) * r));
    }
    return image;
}

// Four 600 by 80 frames, each shown for half a second. In frame f the dots whose index plus f is a
// multiple of 4 are yellow (frame 0 lights dots 0 and 4), and the red bar along the bottom grows
// by 150 pixels per frame until it spans the full width in the last frame.
QByteArray bannerGif()
{
    QList<QImage> frames;
    for (int f = 0; f < 4; ++f) {
        QImage frame(600, 80, QImage::Format_RGB32);
        frame.fill(QColor(20, 60, 130));
        QPainter p(&frame);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            p.setBrush((i + f) % 4 == 0 ? QColor(255, 200, 0) : QColor(230, 230, 230));
            p.drawEllipse(QPoint(40 + i * 75, 40), 18, 18);
        }
        p.setBrush(QColor(200, 30, 30));
        p.drawRect(0, 70, 150 * (f + 1), 10);
        frames << frame;
    }
    return encodeGif(frames, 50);
}

// One customer account as the demo data writes it; a user (with its
// workstation, "DEMO-<carino>" unless named) when `user` is given, and for a
// dealer its place in its representative's portfolio.
struct Customer
{
    // carino is the key of the musteri row and of its portfolio and user rows; type goes to
    // musteritipi and chooses representative (1, 2) or dealer handling; saticino names the
    // representative.
    int carino, type, saticino;
    QString kod, adi, sehir, ilce, yetkili, user, password;
    // Written to isk1..isk4 in order.
    double isk[4];
    double borc, alacak;
    // Text written to siparis_red; only the refused demo account carries one.
    QString refusal;
    int vade = 30;
};

// Writes the musteri row with address, phones, mail and tax number all derived from carino, so
// each account's contact data differs without being listed; for carino 1007 the first phone is
// 0267 444 1007. Dealers (type above 2) also get a portfolio row, and a non-empty user gets a
// kullanici row and a workstation.
void insertCustomer(QSqlDatabase db, const Customer &c, const QString &workstation = {})
{
    store::execPrepared(
        db,
        QStringLiteral("INSERT INTO musteri (carino, carikod, cariadi, musteritipi, aktif, saticino, adres1, adres2,"
                       " ilce, sehir, ulke, tel1, tel2, gsm, fax1, fax2, email, vergidairesi, vergino, yetkili,"
                       " anagrup, altgrup, ozelkod, isk1, isk2, isk3, isk4, tlborc, tlalacak, siparis_red, vade)"
                       " VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, 'TÜRKİYE', ?, '', ?, ?, '', ?, ?, ?, ?, ?, ?, ?,"
                       " ?, ?, ?, ?, ?, ?, ?, ?)"),
        {c.carino, c.kod, c.adi, c.type, c.saticino,
         QStringLiteral("Sanayi Sitesi %1. Blok No: %2").arg(c.carino % 10).arg(c.carino % 97), QStringLiteral("Kat 1"),
         c.ilce, c.sehir, QStringLiteral("0%1 444 %2").arg(220 + c.carino % 60).arg(c.carino),
         QStringLiteral("0532 000 %1").arg(c.carino), QStringLiteral("0%1 444 %2").arg(220 + c.carino % 60).arg(c.carino + 1),
         QStringLiteral("muhasebe%1@bayi.example").arg(c.carino), c.sehir,
         QStringLiteral("%1").arg(1000000000LL + c.carino * 7919LL), c.yetkili,
         c.type <= 2 ? QStringLiteral("TEMSİLCİ") : QStringLiteral("BAYİ"),
         c.type <= 2 ? QString() : c.carino % 3 == 0 ? QStringLiteral("SERVİS") : QStringLiteral("PARÇACI"),
         QStringLiteral("BÖLGE-%1").arg(c.saticino), c.isk[0],
         c.isk[1], c.isk[2], c.isk[3], c.borc, c.alacak, c.refusal, c.vade})
        .finish();
    // A dealer is in its representative's portfolio.
    if (c.type > 2)
        store::execPrepared(db, QStringLiteral("INSERT INTO portfoy (saticino, carino) VALUES (?, ?)"),
                            {c.saticino, c.carino})
            .finish();
    // Accounts without a user stop here. The workstation row below links to the highest sirano in
    // kullanici, which is the user just inserted only as long as sirano grows with each insert.
    if (c.user.isEmpty())
        return;
    // A representative's user stands for its representative: the
    // customers of that representative are the user's portfolio.
    exec(db, QStringLiteral("INSERT INTO kullanici (adi, sifre, mail, carino, saticino) VALUES (?, ?, ?, ?, ?)"),
         {c.user, c.password, QStringLiteral("%1@bayi.example").arg(c.user), c.carino, c.type <= 2 ? c.saticino : 0});
    // A demo workstation per user, so the data set is usable at once.
    exec(db, QStringLiteral("INSERT INTO istasyon (bilgisayarid, kullanici) VALUES (?, (SELECT MAX(sirano) FROM kullanici))"),
         {workstation.isEmpty() ? QStringLiteral("DEMO-%1").arg(c.carino) : workstation});
}

// Two representatives first, then the fixed accounts: the representatives' own accounts, the demo
// accounts with users, one refused account, and seven customers without users (four for
// representative 1, three for representative 2).
void insertCustomers(QSqlDatabase db)
{
    exec(db, QStringLiteral("INSERT INTO satici (saticino, adi, mail, telefon) VALUES (?, ?, ?, ?)"),
         {1, QStringLiteral("Selim Aydınlı"), QStringLiteral("selim.aydinli@zelvaroto.example"), QStringLiteral("0212 555 01 10")});
    exec(db, QStringLiteral("INSERT INTO satici (saticino, adi, mail, telefon) VALUES (?, ?, ?, ?)"),
         {2, QStringLiteral("Derya Kocabaş"), QStringLiteral("derya.kocabas@zelvaroto.example"), QStringLiteral("0212 555 01 20")});
    const Customer customers[] = {
        {demo::SalesRep1Account, 1, 1, u"120.01.001"_s, u"ZELVAR OTO SATIŞ (TEMSİLCİ 1)"_s, u"İSTANBUL"_s, u"BAĞCILAR"_s,
         u"Selim Aydınlı"_s, u"PAZARLAMA1"_s, u"PAZAR123"_s, {0, 0, 0, 0}, 0, 0, {}},
        {demo::SalesRep2Account, 2, 2, u"120.01.002"_s, u"ZELVAR OTO SATIŞ (TEMSİLCİ 2)"_s, u"İSTANBUL"_s, u"BAĞCILAR"_s,
         u"Derya Kocabaş"_s, u"PAZARLAMA2"_s, u"PAZAR123"_s, {0, 0, 0, 0}, 0, 0, {}},
        {demo::Type3Account, 3, 1, u"120.02.003"_s, u"KAYALAR OTO YEDEK PARÇA"_s, u"ANKARA"_s, u"OSTİM"_s,
         u"Murat Kayalı"_s, u"KAYALAR"_s, u"KAYALAR123"_s, {30, 5, 0, 0}, 18250.40, 12000, {}, 45},
        {demo::Type4Account, 4, 2, u"120.02.004"_s, u"YILDIRIM OTOMOTİV"_s, u"İZMİR"_s, u"BORNOVA"_s,
         u"Elif Yıldırımoğlu"_s, u"YORDAM"_s, u"YORDAM123"_s, {25, 0, 0, 0}, 7420.75, 7420.75, {}},
        {demo::DealerAccount, 5, 1, u"120.02.005"_s, u"DEMO OTO PARÇA LTD. ŞTİ."_s, u"BURSA"_s, u"NİLÜFER"_s,
         u"Kemal Toprakçı"_s, u"DEMO"_s, u"DEMO123"_s, {40, 10, 5, 0}, 35210.90, 21000.00, {}, 60},
        {demo::RefusedAccount, 5, 2, u"120.02.006"_s, u"GECİKMİŞ OTO TİCARET"_s, u"KONYA"_s, u"SELÇUKLU"_s,
         u"Hakan Ertürk"_s, u"BORCLU"_s, u"BORCLU123"_s, {35, 0, 0, 0}, 98400.00, 10000.00,
         // The client drops the first sentence and shows the reason on one line.
         u"Siparişiniz Sistem Tarafından Alınmıyor !\r\nCari hesabınızda vadesi geçmiş bakiye bulunduğundan siparişiniz"
         " alınamıyor.\r\nLütfen muhasebe ile görüşünüz."_s},
        // Customers the representatives order for: no workstation of their own.
        {1007, 5, 1, u"120.02.007"_s, u"ÖZTÜRK OTO ELEKTRİK"_s, u"ESKİŞEHİR"_s, u"TEPEBAŞI"_s, u"Levent Öztürk"_s, {}, {},
         {30, 5, 0, 0}, 12480.50, 9000.00, {}},
        {1008, 5, 1, u"120.02.008"_s, u"ÇAĞLAR YEDEK PARÇA"_s, u"SAMSUN"_s, u"İLKADIM"_s, u"Serkan Çağlar"_s, {}, {},
         {35, 0, 0, 0}, 6320.00, 6320.00, {}, 45},
        {1009, 5, 1, u"120.02.009"_s, u"GÜNEŞ OTOMOTİV SAN. TİC."_s, u"ADANA"_s, u"SEYHAN"_s, u"Ayşe Güneş"_s, {}, {},
         {40, 5, 0, 0}, 27640.10, 15000.00, {}, 90},
        {1010, 5, 1, u"120.02.010"_s, u"İLKER OTO SERVİS"_s, u"KOCAELİ"_s, u"İZMİT"_s, u"İlker Demirtaş"_s, {}, {},
         {25, 0, 0, 0}, 3150.75, 4000.00, {}},
        {1011, 5, 2, u"120.02.011"_s, u"ŞAHİN MOTORLU ARAÇLAR"_s, u"ANTALYA"_s, u"KEPEZ"_s, u"Cem Şahin"_s, {}, {},
         {30, 10, 0, 0}, 15400.00, 7300.00, {}},
        {1012, 5, 2, u"120.02.012"_s, u"DOĞAN FİLTRE TİCARET"_s, u"GAZİANTEP"_s, u"ŞAHİNBEY"_s, u"Mehmet Doğan"_s, {}, {},
         {35, 5, 0, 0}, 8890.40, 8000.00, {}, 60},
        {1013, 5, 2, u"120.02.013"_s, u"KARADENİZ OTO PARÇA"_s, u"TRABZON"_s, u"ORTAHİSAR"_s, u"Ahmet Karadeniz"_s, {}, {},
         {30, 0, 0, 0}, 4410.00, 1200.00, {}},
    };
    for (const Customer &c : customers)
        insertCustomer(db, c);
}

// For benchmarks: many more customers in the first representative's
// portfolio, with invented but searchable names; every twentieth has an
// item in the basket.
void insertBulkCustomers(QSqlDatabase db, int count, int stockCount)
{
    // The three lists have 12, 8 and 6 entries, matching the moduli used below.
    static const char16_t *const families[] = {u"YILMAZ", u"KAYA", u"DEMİR", u"ÇELİK", u"ŞAHİN", u"YILDIZ",
                                               u"AYDIN", u"ÖZDEMİR", u"ARSLAN", u"DOĞAN", u"KILIÇ", u"ÇETİN"};
    static const char16_t *const trades[] = {u"OTO YEDEK PARÇA", u"OTOMOTİV", u"OTO ELEKTRİK", u"MOTOR",
                                             u"FİLTRE TİCARET", u"OTO SERVİS", u"RULMAN", u"AKÜ"};
    static const char16_t *const cities[][2] = {{u"İSTANBUL", u"İKİTELLİ"}, {u"ANKARA", u"SİTELER"},
                                                {u"İZMİR", u"KARABAĞLAR"},  {u"BURSA", u"OSMANGAZİ"},
                                                {u"KONYA", u"KARATAY"},     {u"ADANA", u"ÇUKUROVA"}};
    for (int i = 0; i < count; ++i) {
        const int carino = demo::BulkCustomerBase + i;
        const auto *city = cities[i % 6];
        // For i = 13 the code is 120.05.000014, the name KAYA OTOMOTİV 14 and the place ANKARA,
        // SİTELER; the balances cycle as i mod 50 times 250 and i mod 30 times 200, here 3250 and
        // 2600.
        Customer c{carino, 5, 1, QStringLiteral("120.05.%1").arg(i + 1, 6, 10, QChar(u'0')),
                   QStringLiteral("%1 %2 %3").arg(QString::fromUtf16(families[i % 12]), QString::fromUtf16(trades[(i / 12) % 8]))
                       .arg(i + 1),
                   QString::fromUtf16(city[0]), QString::fromUtf16(city[1]),
                   QStringLiteral("%1 Bey").arg(QString::fromUtf16(families[(i / 7) % 12])), {}, {},
                   {30, 5, 0, 0}, double(i % 50) * 250.0, double(i % 30) * 200.0, {}};
        insertCustomer(db, c);
        // Basket lines for i = 0, 20, 40 and so on copy VAT and list price from stock item 1 + i
        // mod stockCount, with fixed discounts 30 and 5. The INSERT ... SELECT adds nothing if
        // that item is missing, and no stock means no basket lines.
        if (i % 20 == 0 && stockCount > 0)
            store::execPrepared(db,
                                QStringLiteral("INSERT INTO sepet (carino, stokno, miktar, kdv, birimfiyat, ind1, ind2,"
                                               " ind3, ind4, k, verenid, sec, tarih) SELECT ?, stokno, 1, kdv, fiyat,"
                                               " 30, 5, 0, 0, 0, 0, 0, ? FROM stok WHERE stokno = ?"),
                                {carino, QDateTime::currentDateTime().toString(Qt::ISODate), 1 + i % stockCount})
                .finish();
    }
}

void insertStock(QSqlDatabase db, int stockCount, const std::function<void(int)> &progress)
{
    // A fixed seed makes std::mt19937 draw the same sequence on every run, so the same stockCount
    // always yields the same catalogue.
    std::mt19937 rng(20261212);
    // pick(n) gives 0..n-1; n must be positive.
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    QSqlQuery item(db);
    item.prepare(QStringLiteral(
        "INSERT INTO stok (stokno, kod, kod_ara, barkod, barkod_ara, barkodno, oem1, oem2, oem3, oem4, oemno, adi,"
        " digeradi, marka, model, finishkod, ureticikodu, anagrup, altgrup, ozelkod, pkod, dpkod, birim, kdv, fiyat,"
        " kampanyali, kampfiyat, durum, kalan, alinansiparis, verilensiparis, yeni, resimvar)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery picture(db);
    picture.prepare(QStringLiteral("INSERT INTO stok_resim (stokno, resim) VALUES (?, ?)"));
    // Any failed insert throws, which stops the seed partway through its transaction.
    auto run = [](QSqlQuery &q) {
        if (!q.exec())
            throw ServerError(QStringLiteral("Örnek veriler yazılamadı: %1").arg(q.lastError().text()),
                              QStringLiteral("EDatabaseError"));
    };
    for (int i = 1; i <= stockCount; ++i) {
        const int brand = pick(8);
        const int part = pick(int(std::size(Parts)));
        const int stokno = i;
        // For brand KRV (index 1) and item 7 the code is KRV-10007 and the barcode is 869 followed
        // by 1000000050, padded to ten digits.
        const QString kod = QStringLiteral("%1-%2").arg(QLatin1StringView(Brands[brand][0])).arg(10000 + i);
        const QString barkod = QStringLiteral("869%1").arg(qint64(1000000000LL + qint64(i) * 7 + brand), 10, 10, QChar(u'0'));
        QString oem[4];
        // The draw is repeated for each slot, so slot 0 is always filled, slots 1 and 2 are filled
        // by chance, and slot 3 never is, because 1 + pick(3) is at most 3. This leaves a free
        // slot for the shared number below.
        for (int k = 0; k < 4; ++k)
            oem[k] = k < 1 + pick(3) ? QStringLiteral("%1 %2 %3").arg(100 + pick(900)).arg(100 + pick(900)).arg(10 + pick(90)) : QString();
        // Every third item also carries the vehicle maker's number of its
        // part family, shared with the same part of other brands, so the
        // catalogue has equivalents to offer. ("000" in the middle is never
        // drawn above, so the item's own numbers stay its own.)
        if (i % 3 == 0) {
            for (QString &slot : oem) {
                if (slot.isEmpty()) {
                    // For part 4 and item 9 the shared number is 104 000 14.
                    slot = QStringLiteral("%1 000 %2").arg(100 + part).arg(10 + i % 5);
                    break;
                }
            }
        }
        const QString adi = QString::fromUtf8(Parts[part][0]);
        const QString model = QLatin1StringView(Models[pick(int(std::size(Models)))]);
        // List prices run from 10.00 to 2409.99.
        const double list = double(10 + pick(2400)) + double(pick(100)) / 100.0;
        // A campaign price is a real offer: below what even the dealer with
        // the deepest discounts (40+10+5, 51,3 % of the list price) pays.
        const bool campaign = i % 11 == 0;
        // Only items 5, 10, … up to 400 get pictures, at most 80, so large catalogues don't get a
        // picture per item.
        const bool hasPicture = i % 5 == 0 && i <= 400;
        // The values follow the column order of the prepared INSERT; the barcode fills both barkod
        // and barkod_ara, and the first OEM number also fills oemno. A campaign price is 45 % of
        // the list price, so a list price of 100 gives 45, below the 51.30 the best-discounted
        // dealer pays.
        const QVariantList values = {
            stokno, kod, searchKey(kod), barkod, barkod, 500000 + i, oem[0], oem[1], oem[2], oem[3], oem[0], adi,
            QStringLiteral("%1 %2").arg(adi, model), QLatin1StringView(Brands[brand][1]), model,
            QStringLiteral("F%1").arg(70000 + i * 3), QStringLiteral("UK-%1").arg(300000 + i),
            QString::fromUtf8(Parts[part][1]), QString::fromUtf8(Parts[part][2]),
            i % 7 == 0 ? QStringLiteral("OEM") : QStringLiteral("YAN SANAYİ"), QStringLiteral("P%1").arg(i % 97),
            QStringLiteral("D%1").arg(i % 89), QStringLiteral("ADET"), i % 13 == 0 ? 8.0 : 18.0, list, campaign ? 1 : 0,
            campaign ? std::round(list * 45.0) / 100.0 : 0.0, i % 6, double(pick(250)), double(pick(20)), double(pick(15)),
            i % 17 == 0 ? 1 : 0, hasPicture ? 1 : 0};
        // Null strings, such as empty OEM slots, are bound as empty strings, so those columns hold
        // '' rather than NULL.
        for (int v = 0; v < values.size(); ++v)
            item.bindValue(v, values[v].typeId() == QMetaType::QString && values[v].toString().isNull() ? QVariant(QStringLiteral("")) : values[v]);
        run(item);
        if (hasPicture) {
            picture.bindValue(0, stokno);
            // A 320 by 240 JPEG at quality 80, drawn from the item number.
            picture.bindValue(1, imageBytes(pictureOf(i, 320, 240), "jpeg", 80));
            run(picture);
        }
        // Progress is reported every 50000 items, and only when a callback is given.
        if (progress && i % 50000 == 0)
            progress(i);
    }
}

// The demo dealer is served by both representatives, so that the type-2 one
// can reprice its orders too.
void shareDemoDealer(QSqlDatabase db)
{
    // The check comes first, so running this again, as upgradeDemo does, adds no second portfolio
    // row.
    if (!store::scalar(db, QStringLiteral("SELECT 1 FROM portfoy WHERE saticino = 2 AND carino = ?"), {demo::DealerAccount})
             .isValid())
        exec(db, QStringLiteral("INSERT INTO portfoy (saticino, carino) VALUES (2, ?)"), {demo::DealerAccount});
}

} // namespace

void initialiseDatabase(QSqlDatabase db)
{
    // Only what the protocol needs; accounts, users, workstations, stock and
    // the reference lists come from the distributor's own data.
    exec(db, QStringLiteral("INSERT INTO ayar (anahtar, deger) VALUES ('version', ?)"), {QString::number(ExpectedClientVersion)});
}

namespace {

// The dollar and euro rates in lira the distributor's books use (KurlariAl).
void insertExchangeRates(QSqlDatabase db)
{
    // Each rate is inserted only when its key is missing, so rates already in ayar are left
    // unchanged and a repeated call adds nothing.
    for (const auto &[key, rate] : {std::pair{"kur_usd", "34.8250"}, std::pair{"kur_eur", "37.6410"}}) {
        if (!store::scalar(db, QStringLiteral("SELECT 1 FROM ayar WHERE anahtar = ?"), {QLatin1StringView(key)}).isValid())
            exec(db, QStringLiteral("INSERT INTO ayar (anahtar, deger) VALUES (?, ?)"),
                 {QLatin1StringView(key), QLatin1StringView(rate)});
    }
}

} // namespace

// Brings an existing demo database up to date; shareDemoDealer and insertExchangeRates check
// before inserting, so rows they already find are not added again.
void upgradeDemo(QSqlDatabase db)
{
    insertCargoLists(db);
    shareDemoDealer(db);
    insertExchangeRates(db);
}

// Fills an empty database in one transaction. The order matters: stock before the search index and
// the basket, customers and stock before the orders, and orders before the account histories.
// bulkOrders and bulkCustomers add benchmark data.
void seedDemo(QSqlDatabase db, int stockCount, const std::function<void(int)> &progress, int bulkOrders,
              int bulkCustomers)
{
    store::Transaction t(db);
    const std::pair<const char *, QString> settings[] = {
        {"version", QString::number(ExpectedClientVersion)},
        {"kayanyazi",
         QStringLiteral("<b>Zelvar Oto B2B</b> sistemine hoş geldiniz. <font color=\"#c00000\">Fren ve filtre grubunda"
                        " kampanyalı fiyatlar sizi bekliyor!</font> Siparişleriniz saat 16:00'ya kadar aynı gün kargoda.")},
    };
    for (const auto &[k, v] : settings)
        exec(db, QStringLiteral("INSERT INTO ayar (anahtar, deger) VALUES (?, ?)"), {QLatin1StringView(k), v});
    // The banner animation is stored as bytes under the name banner.
    exec(db, QStringLiteral("INSERT INTO dosya (ad, veri) VALUES ('banner', ?)"), {bannerGif()});
    insertExchangeRates(db);
    const char *const deliveries[] = {"Kargo ile Gönderim", "Depodan Teslim Alınacak", "Servis Aracı ile"};
    for (int i = 0; i < 3; ++i)
        exec(db, QStringLiteral("INSERT INTO teslim (id, adi) VALUES (?, ?)"), {i + 1, QString::fromUtf8(deliveries[i])});
    seedAnnouncements(db);
    insertCustomers(db);
    shareDemoDealer(db);
    insertStock(db, stockCount, progress);
    // The triggers queued every item: index them in the same transaction.
    searchindex::indexQueued(db, progress);
    seedDocuments(db);
    // A started basket for the demo dealer, so the basket page has lines.
    const int dealer = demo::DealerAccount;
    // Items 2 and 3 take the list price with the dealer's 40, 10 and 5 discounts; item 11 is a
    // campaign item (every eleventh is), so it takes its campaign price with no discounts and k
    // set to 1. Quantities are stokno mod 4 plus 1, here 3, 4 and 4. Items absent from a small
    // catalogue are skipped.
    for (int stokno : {2, 3, 11}) {
        QSqlQuery s = exec(db, QStringLiteral("SELECT fiyat, kampanyali, kampfiyat, kdv FROM stok WHERE stokno = ?"), {stokno});
        if (!s.next())
            continue;
        const bool campaign = s.value(1).toInt() > 0;
        exec(db,
             QStringLiteral("INSERT INTO sepet (carino, stokno, miktar, kdv, birimfiyat, ind1, ind2, ind3, ind4, k,"
                            " verenid, sec, tarih) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, ?)"),
             {dealer, stokno, double(stokno % 4 + 1), s.value(3).toDouble(),
              campaign ? s.value(2).toDouble() : s.value(0).toDouble(), campaign ? 0.0 : 40.0, campaign ? 0.0 : 10.0,
              campaign ? 0.0 : 5.0, campaign ? 1 : 0, QDateTime::currentDateTime().toString(Qt::ISODate)});
    }
    // Bulk customers are written before writeCustomerSearchKeys runs.
    insertBulkCustomers(db, bulkCustomers, stockCount);
    writeCustomerSearchKeys(db);
    seedOrders(db, stockCount, bulkOrders, bulkCustomers);
    // The account histories are made from the orders delivered so far, so
    // they come last.
    seedAccountHistories(db);
    // Records the stock count the data was made with.
    exec(db, QStringLiteral("INSERT INTO ayar (anahtar, deger) VALUES ('seed', ?)"), {QString::number(stockCount)});
    t.commit();
}

// Builds the three strings from n padded to four digits, so n = 7 gives BAYI-0007, BAYI0007 and
// YUK0007, together with the account LoadDealerAccountBase + 7.
LoadDealer loadDealer(int n)
{
    const QString number = QStringLiteral("%1").arg(n, 4, 10, QChar(u'0'));
    return {QStringLiteral("BAYI-") + number, QStringLiteral("BAYI") + number, QStringLiteral("YUK") + number,
            LoadDealerAccountBase + n};
}

void seedLoadDealers(QSqlDatabase db, int count)
{
    store::Transaction t(db);
    // Odd n go to representative 2 and even n to representative 1.
    for (int n = 1; n <= count; ++n) {
        const LoadDealer d = loadDealer(n);
        // Dealers already present are skipped, so calling again with a larger count adds only the
        // new ones.
        if (store::scalar(db, QStringLiteral("SELECT 1 FROM musteri WHERE carino = ?"), {d.carino}).isValid())
            continue;
        // No balance: an account's balance stands in its movements, and a
        // load dealer has none.
        insertCustomer(db,
                       {d.carino, 5, 1 + n % 2, QStringLiteral("120.09.%1").arg(n, 4, 10, QChar(u'0')),
                        QStringLiteral("YÜK DENEME BAYİ %1").arg(n), u"BURSA"_s, u"NİLÜFER"_s, u"Deneme Yetkili"_s, d.user,
                        d.password, {40, 10, 5, 0}, 0, 0, {}},
                       d.ident);
    }
    // Representatives find them in their portfolio like any other customer.
    writeCustomerSearchKeys(db);
    t.commit();
}

// Returns the same bytes on every call, which lets provideSetupProgram recognise the file it wrote
// by comparing contents: MZ, one line of text and 64 KiB of zero bytes.
QByteArray demoSetupProgram()
{
    // Not a real installer: a marker file the update download can fetch.
    QByteArray bytes("MZ");
    bytes.append(QByteArray("Zelvar Oto B2B demo setup program (version 14)\r\n").repeated(1));
    bytes.append(QByteArray(64 * 1024, '\0'));
    return bytes;
}

namespace {

// The demo's update signing key. Its secret half is published here on
// purpose, so the demo can sign its own setup file: a client accepts this key
// only while its update host is the machine it runs on (cmake/Deployment.cmake).
// Never sign a real installer with it.
constexpr char DemoUpdateSecretKey[] =
    "3gpPnAqJnR+azh5PEPfZ+wHfPZQ3pV5a5G9iQDdphDXfQTY7wocOXyXhNdU7jNiwsnHhNpKVAFudjFDaDoQWzw==";

// Empty when the file cannot be opened, so a missing signature file never matches.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

QByteArray demoSetupSignature(const QByteArray &setup)
{
    // The key is stored as base64; the signature comes back as raw bytes and is returned
    // base64-encoded.
    const QByteArray key = QByteArray::fromBase64(QByteArray(DemoUpdateSecretKey));
    const std::string sig = signature::sign(std::string_view(setup.constData(), size_t(setup.size())),
                                            std::string_view(key.constData(), size_t(key.size())));
    return QByteArray(sig.data(), qsizetype(sig.size())).toBase64();
}

// Maintains the demo setup file and its signature under filesDir/exe. Returns true only when a
// non-demo server has removed the demo file; every other path returns false.
bool provideSetupProgram(const QString &filesDir, bool demoDatabase)
{
    const QString setup = filesDir + QStringLiteral("/exe/ZelvarOtoSetup.exe");
    const QString sig = setup + QStringLiteral(".sig");
    const QByteArray stub = demoSetupProgram();
    // A file counts as the demo file only if its bytes equal demoSetupProgram exactly; any other
    // file at that path is left untouched in both modes.
    const bool isStub = QFileInfo::exists(setup) && readAll(setup) == stub;
    if (!demoDatabase) {
        // A distributor's server never offers the demo's stand-in: without a
        // real installer the update address answers 404.
        if (!isStub)
            return false;
        QFile::remove(setup);
        QFile::remove(sig);
        return true;
    }
    QDir().mkpath(filesDir + QStringLiteral("/exe"));
    // A failed open or a short write returns false without writing a signature.
    if (!QFileInfo::exists(setup)) {
        QFile f(setup);
        if (!f.open(QIODevice::WriteOnly) || f.write(stub) != stub.size())
            return false;
    } else if (!isStub) {
        return false; // a real installer, signed by its distributor
    }
    // trimmed drops the newline written below, so an up-to-date signature is not rewritten; a
    // missing or different one is replaced.
    if (readAll(sig).trimmed() != demoSetupSignature(stub)) {
        QFile f(sig);
        if (f.open(QIODevice::WriteOnly))
            f.write(demoSetupSignature(stub) + '\n');
    }
    return false;
}

} // namespace server
