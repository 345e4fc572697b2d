// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "remote/resultcolumns.h"

#include <QStringList>

namespace remote {

namespace {

// The columns of each rows or data-packet result, in the order the server
// sends them. A method's name stands alone on a line (several names, blank
// separated and over several lines, when they answer alike); the indented
// lines below it list NAME Type pairs, separated by commas (a name may hold a
// blank: the type is the last word). Types are the packet's:
// Integer, LargeInt, Float, Currency, Text, DateTime, Boolean, Blob.
// Declaring a method here is what makes its columns part of the protocol
// document; a test compares the server's answers with them.
const char16_t Table[] = uR"(
BalonGetir
    SEPET Integer, YENISTOK Integer, KAMPANYALI Integer, DUYURU Integer, BAKIYE Float
StokAraGetir StokAra StokAraOskel StokAraTarnis StokAraTarnis2 StokAraPevar Kovandi PevardeAra
YenilerVer YenilerVer2 PevarYenilerVer YenilerVerMobile
    DURUM Integer, OEM1 Text, OEM2 Text, OEM3 Text, BARKOD Text, ADI Text, OEM4 Text, STOK_STOKNO Integer,
    FINISHKOD Text, URETICIKODU Text, RESIM Integer, BARKOD_BARKODNO Integer, DIGERADI Text, DPKOD Text,
    OEMNO Text, BIRIM Text, MARKA Text, MODEL Text, ANAGRUP Text, OZELKOD Text, KALAN Float, PKOD Text,
    KDV Float, ALINANSIPARIS Float, VERILENSIPARIS Float, LISTEFIYAT1 Float, KAMPFIYAT Float, FIYAT Float,
    Y Integer, K Integer, INDIRIMYAZI Text, NETFIYAT Float, KDVDAHIL Float, IND1 Float, IND2 Float,
    IND3 Float, IND4 Float, KOD Text
SepetVer2 SepetVer
    SEC Integer, VERILISTARIHI DateTime, BARKOD Text, FINISHKOD Text, OEMNO Text, STOKADI Text,
    MIKTAR Float, BIRIMFIYAT Float, TUTAR Float, INDIRIMYAZI Text, NETBIRIMFIYAT Float, KDV Float,
    VERGITUTARI Float, NETTUTAR Float, VEREN Text, DURUM Integer, SIPARISNO Integer, TARIH DateTime,
    KUR Text, SAAT Text, ACIKLAMA Text, OEM1 Text, OEM2 Text, OEM3 Text, OEM4 Text, DIGERADI Text,
    DPKOD Text, MARKA Text, MODEL Text, ANAGRUP Text, OZELKOD Text, PKOD Text, INDIRIMORANI1 Float,
    INDIRIMORANI2 Float, INDIRIMORANI3 Float, INDIRIMORANI4 Float, INDIRIMTUTAR Float, KURTL Float,
    SIRANO Integer, CARINO Integer, AKTAR Integer, STOKNO Integer, VERENIDNO Integer, TESLIMID Integer,
    KARGOID Integer, IDNO Integer, VERENSIRANO Integer, CARIKOD Text, CARIADI Text, STOK_STOKNO Integer,
    URETICIKODU Text, KALAN Float, KDVLITUTAR Float, K Integer
TeslimVer KargoVer KargolarVer
    ID Integer, ADI Text
KampanyaliVer KampanyaliVer2 PevarKampanyaliVer KampanyaliVermMobil
    DURUM Integer, OEM1 Text, OEM2 Text, OEM3 Text, BARKOD Text, ADI Text, OEM4 Text, STOK_STOKNO Integer,
    FINISHKOD Text, URETICIKODU Text, RESIM Integer, BARKOD_BARKODNO Integer, DIGERADI Text, DPKOD Text,
    OEMNO Text, BIRIM Text, MARKA Text, MODEL Text, ANAGRUP Text, OZELKOD Text, KALAN Float, PKOD Text,
    KDV Float, ALINANSIPARIS Float, VERILENSIPARIS Float, LISTEFIYAT1 Float, KAMPFIYAT Float, FIYAT Float,
    Y Integer, K Integer, INDIRIMYAZI Text, NETFIYAT Float, KDVDAHIL Float, IND1 Float, IND2 Float,
    IND3 Float, IND4 Float, KOD Text, ESKIFIYAT Float
DepartmanlariGetir
    DEPARTMAN Text, ADET Integer
DuyuruVer DuyuruVer2
    SIRANO Integer, BASLIK Text, ARAMA Text, RESIM Blob
AcilisEkranlariVerData
    SIRANO Integer, RESIM Text, BASLIK Text, ARAMA Text
DosyaListesi DosyaListesi2
    SIRANO Integer, ACIKLAMA Text, DOSYAYOL Text, TUR Integer, ILERI Integer
OncekiSiparisler OncekiSiparisler2 Oncekiler
    CARINO Integer, IDNO Integer, TARIH DateTime, KUR Text, KURTL Float, VERENIDNO Integer, KARGO Text,
    TESLIM Text, VEREN Text, CARIKOD Text, CARIADI Text, VERGI Float, NETTUTAR Float, TUTAR Float, DURUM Text,
    KARGOADI Text, VERENINNOTU Text, ALANNOTU Text
SiparisAyrintisi2 SiparisAyrintisi TumSiparislerVer BakiyelerVer2 BakiyelerVer
    VERILISTARIHI DateTime, BARKOD Text, FINISHKOD Text, OEMNO Text, STOKADI Text, MIKTAR Float,
    BIRIMFIYAT Float, TUTAR Float, INDIRIMYAZI Text, NETBIRIMFIYAT Float, KDV Float, VERGITUTARI Float,
    NETTUTAR Float, VEREN Text, TESLIMEDILEN Float, KALAN Float, DURUM Integer, SIPARISNO Integer,
    TARIH DateTime, INDIRIMORANI1 Float, INDIRIMORANI2 Float, INDIRIMORANI3 Float, INDIRIMORANI4 Float,
    KUR Text, SAAT Text, ACIKLAMA Text, OEM1 Text, OEM2 Text, OEM3 Text, OEM4 Text, DIGERADI Text,
    DPKOD Text, MARKA Text, MODEL Text, ANAGRUP Text, OZELKOD Text, PKOD Text, SIRANO Integer,
    CARINO Integer, AKTAR Integer, STOKNO Integer, ILKFIYAT Float, INDIRIMTUTAR Float, KURTL Float,
    VERENIDNO Integer, TESLIMID Integer, KARGOID Integer, IDNO Integer, VERENSIRANO Integer, CARIKOD Text,
    CARIADI Text, STOK_STOKNO Integer, URETICIKODU Text, TESLIM Text, KARGO Text, STOKHAR_NO Integer,
    ELDEKI Float, ALINANSIPARIS Float, VERILENSIPARIS Float
CariEkstreVer CariEkstreVer2 CariEkstreVer2Baslik
    CARINO Integer, TARIH DateTime, TURADI Text, EVRAK Text, BORC Float, ALACAK Float, KUR Text, BAKIYE Float,
    D Text, IDNO Integer, ACIKLAMA Text
FaturaGetir
    OEMNO Text, STOKADI Text, FINISHKOD Text, MARKA Text, MODEL Text, ANAGRUP Text, OZELKOD Text, BIRIM Text,
    BARKOD Text, STOKHAR_HAREKETTARIHI DateTime, STOKHAR_HAREKETTIPI2 Text, EVRAKNO Text, STOKHAR_MIKTAR Float,
    STOKHAR_TLBIRIMFIYATI Float, STOKHAR_TLVERGI Float, STOKHAR_TLTUTAR Float, STOKHAR_INDIRIM1 Float,
    STOKHAR_INDIRIM2 Float, STOKHAR_INDIRIM3 Float, STOKHAR_INDIRIM4 Float, STOKHAR_INDIRIM5 Float,
    STOKHAR_INDIRIM6 Float, STOKHAR_INDIRIM7 Float, STOKHAR_INDIRIM8 Float, STOKHAR_DOVIZBIRIMFIYATI Float,
    STOKHAR_DOVIZVERGI Float, STOKHAR_DOVIZTUTAR Float, IRSALIYEEVRAKNO Text, STOKHAR_IRSTARIHI DateTime,
    KDV Float, STOKHAR_PARTI Text, STOKHAR_BEDEN Text, STOKHAR_RENK Text, SATIRACIKLMASI Text,
    STOKHAR_TOPLAMINDIRIM Float, STOKHAR_MASRAF1 Float, STOKHAR_MASRAF2 Float, STOKHAR_TOPLAMMASRAF Float,
    STOKHAR_DOVIZTOPLAMINDIRIM Float, STOKHAR_DOVIZTOPLAMMASRAF Float, STOKHAR_SAAT Text,
    STOKHAR_NETTLBIRIMFIYATI Float, STOKHAR_NETDOVIZBIRIMFIYATI Float, STOKHAR_NETTLTUTAR Float,
    STOKHAR_NETDOVIZTUTAR Float, STOKHAR_KURTL Float, STOKHAR_VADE Integer, SIPARISTIPI Text,
    SIPARISEVRAKNO Text, SIPARISTARIHI DateTime, IRSALIYETIPINO Integer, IRSALIYETIP2 Text, STOKCARIKOD Text,
    SUBE_NO Integer, STOKHAR_CARINO Integer, KUR_KURSIMGE Text, SATICIADI Text, URETICIKODU Text, DPKOD Text,
    ENADI Text, PKOD Text, BELGENO Text, IDNO Integer
FaturaAltGetir
    TOPLAM Float, TOPLAMINDIRIM Float, MATRAH Float, KDVTUTAR Float, KDVDAHIL Float
Tahsilat
    Tarih DateTime, Türü Text, Cins Text, EvrakNo Text, Vade DateTime, Tutar Float, Kur Text, KurTL Float,
    Açıklama Text, Döviz Tutar Float, Ref Text, Saat Text
CariAra CariSepetVer
    CARINO Integer, CARIKOD Text, CARIADI Text, SATICISI Text, TLBAKIYE Float, DURUM Text, YETKILI Text,
    OZELKOD Text, ANAGRUP Text, ALTGRUP Text, ADRES1 Text, ADRES2 Text, ILCE Text, IL Text,
    VERGIDAIRESI Text, VERGINO Text, TEL1 Text, TEL2 Text, FAX1 Text, FAX2 Text, GSM Text, EMAIL Text,
    VADE Integer, INDIRIM Text, SEPET Integer, ALINDI Integer, ONAYLANDI Integer, GORULDU Integer,
    HAZIRLANDI Integer, PARCALIHAZIRLANDI Integer, SEVKEDILDI Integer, KOD1 Text, KOD2 Text, KOD3 Text,
    KOD4 Text, KOD5 Text, VADEKONTROLGUN Integer, VADEKONTROLAY Integer
RaporAlinanSiparisler
    SATICIADI Text, IDNO Float, CARINO Integer, TARIH DateTime, KUR Text, KURTL Float, VERENIDNO Integer,
    KARGO Text, TESLIM Text, VEREN Text, CARIKOD Text, CARIADI Text, DURUM Text, KARGOADI Text, VERGI Float,
    NETTUTAR Float, TUTAR Float
RaporEnCokSatilanStoklar
    BARKOD Text, KOD Text, ADI Text, DEPARTMAN Text, MIKTAR Float, NETTUTAR Float, TLVERGI Float, TUTAR Float
)";

// Tries each integer from 0 up to the value of Blob as a FieldType and returns the first one whose
// fieldTypeName equals the word exactly. The type words in Table must therefore match those names
// in case and spelling. A word that matches none, such as a misspelt "Intger", stops the program
// through qFatal. Because the table is parsed once at first use, such a slip shows at the first
// call of declaredResultColumns rather than later as a wrong column.
ds::FieldType typeOf(const QString &word)
{
    for (int t = 0; t <= int(ds::FieldType::Blob); ++t) {
        if (ds::fieldTypeName(ds::FieldType(t)) == word)
            return ds::FieldType(t);
    }
    qFatal("result columns: unknown type %s", qPrintable(word));
}

// Reads Table line by line into a map from method name to its columns. A line that starts without
// a blank holds method names; an indented line holds columns, which are appended to every method
// of the current group in the order they appear. For example, the name line "TeslimVer KargoVer
// KargolarVer" followed by "    ID Integer, ADI Text" gives each of those three methods the two
// columns ID (Integer) and then ADI (Text).
QHash<QString, std::vector<rpc::ResultColumn>> parse()
{
    QHash<QString, std::vector<rpc::ResultColumn>> table;
    // The method names of the current group; every column line that follows is added to each of
    // them.
    QStringList methods;
    // True while name lines follow one another, so consecutive name lines join one group: the
    // StokAraGetir line and the YenilerVer line form a single group of twelve names that share the
    // same columns.
    bool namesGoOn = false;
    // SkipEmptyParts drops the empty line right after the raw string's opening and any blank
    // lines, which is also what makes line.front() below valid.
    for (const QString &line : QString::fromUtf16(Table).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.front().isSpace()) {
            // A name line after a column line starts a new group; a name line right after another
            // name line only extends the current group.
            if (!namesGoOn)
                methods.clear();
            const QStringList names = line.split(u' ', Qt::SkipEmptyParts);
            methods << names;
            for (const QString &method : names)
                table.insert(method, {});
            namesGoOn = true;
            continue;
        }
        namesGoOn = false;
        // A line's trailing comma leaves an empty part, which SkipEmptyParts drops; a part made
        // only of blanks is not dropped and fails the check below.
        for (const QString &pair : line.split(u',', Qt::SkipEmptyParts)) {
            // simplified trims the part and collapses inner runs of blanks to one, so the last
            // blank always separates name from type even when the name holds a blank: "Döviz Tutar
            // Float" gives name "Döviz Tutar" and type "Float".
            const QString nt = pair.simplified();
            const qsizetype blank = nt.lastIndexOf(u' ');
            // Stops the program on a part with no type word (no blank, so -1), or on column lines
            // that come before any method name.
            if (blank <= 0 || methods.isEmpty())
                qFatal("result columns: cannot read \"%s\"", qPrintable(pair));
            for (const QString &method : std::as_const(methods))
                table[method].push_back({nt.left(blank), typeOf(nt.mid(blank + 1))});
        }
    }
    return table;
}

} // namespace

// Builds the table on the first call through a function-local static, which C++ initialises once
// even when several threads call at the same time. Every later call returns a reference to that
// same table, so Table is never read again and any error in it is met on that first call.
const QHash<QString, std::vector<rpc::ResultColumn>> &declaredResultColumns()
{
    static const QHash<QString, std::vector<rpc::ResultColumn>> table = parse();
    return table;
}

} // namespace remote
