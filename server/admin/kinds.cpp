// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The kinds of file the tool imports and their columns (docs/operations.md
// has a table per kind; keep the two alike).
#include "server/admin/importer.h"
#include "server/admin/sinks.h"

namespace server::admin {

namespace {

// ColumnSpec is filled positionally (name, type, key, maxLength, aliases), and this name makes the
// third position readable where true would not be.
constexpr bool Key = true;

} // namespace

const std::vector<ImportKind> &importKinds()
{
    // The table is built once, on the first call, and lives for the rest of the program, so the
    // pointers findKind returns stay valid. The order of a kind's columns here is the order in
    // which Row looks them up. The Type of a column is read in the shown code only by Row::date,
    // to choose between Date and DateTime; which accessor checks a value is the sink's choice.
    // Columns left at the default length of 200, such as DIGERADI or the address lines, accept
    // line breaks and tabs. Columns with a shorter limit refuse them.
    static const std::vector<ImportKind> kinds = {
        {"stok", "Stok",
         {{"KOD", Type::Text, Key, 60, "STOKKODU"}, {"BARKOD", Type::Text, false, 60}, {"BARKODNO", Type::Integer},
          {"OEM1", Type::Text, false, 60}, {"OEM2", Type::Text, false, 60}, {"OEM3", Type::Text, false, 60},
          {"OEM4", Type::Text, false, 60}, {"OEMNO", Type::Text, false, 60}, {"ADI", Type::Text, false, 200, "STOKADI"},
          {"DIGERADI", Type::Text}, {"MARKA", Type::Text, false, 100}, {"MODEL", Type::Text},
          {"FINISHKOD", Type::Text, false, 60}, {"URETICIKODU", Type::Text, false, 60}, {"ANAGRUP", Type::Text, false, 100},
          {"ALTGRUP", Type::Text, false, 100}, {"OZELKOD", Type::Text, false, 100}, {"PKOD", Type::Text, false, 60},
          {"DPKOD", Type::Text, false, 60}, {"BIRIM", Type::Text, false, 20}, {"KDV", Type::Number, false, 20, "KDVORANI"},
          {"FIYAT", Type::Number, false, 30, "LISTEFIYATI"}, {"KAMPANYALI", Type::Flag, false, 10, "K"},
          {"KAMPFIYAT", Type::Number, false, 30, "KAMPANYAFIYATI"}, {"DURUM", Type::Integer, false, 10},
          {"KALAN", Type::Number, false, 30, "ELDEKI"}, {"ALINANSIPARIS", Type::Number, false, 30},
          {"VERILENSIPARIS", Type::Number, false, 30}, {"YENI", Type::Flag, false, 10}, {"AKTIF", Type::Flag, false, 10}},
         makeStockSink},
        {"fiyat", "Fiyat ve stok",
         {{"KOD", Type::Text, Key, 60, "STOKKODU"}, {"FIYAT", Type::Number, false, 30, "LISTEFIYATI"},
          {"KAMPANYALI", Type::Flag, false, 10, "K"}, {"KAMPFIYAT", Type::Number, false, 30, "KAMPANYAFIYATI"},
          {"DURUM", Type::Integer, false, 10}, {"KALAN", Type::Number, false, 30, "ELDEKI"},
          {"ALINANSIPARIS", Type::Number, false, 30}, {"VERILENSIPARIS", Type::Number, false, 30}},
         makePriceSink},
        {"temsilci", "Temsilci",
         {{"SATICINO", Type::Integer, Key, 20}, {"ADI", Type::Text, Key, 100}, {"MAIL", Type::Text, false, 200},
          {"TELEFON", Type::Text, false, 60}},
         makeRepresentativeSink},
        {"cari", "Cari",
         {{"CARINO", Type::Integer, Key, 20}, {"CARIKOD", Type::Text, false, 60}, {"CARIADI", Type::Text, false, 200},
          {"MUSTERITIPI", Type::Integer, false, 10}, {"AKTIF", Type::Flag, false, 10}, {"SATICINO", Type::Integer, false, 20},
          {"ADRES1", Type::Text}, {"ADRES2", Type::Text}, {"ILCE", Type::Text, false, 100}, {"SEHIR", Type::Text, false, 100},
          {"ULKE", Type::Text, false, 100}, {"TEL1", Type::Text, false, 60}, {"TEL2", Type::Text, false, 60},
          {"GSM", Type::Text, false, 60}, {"FAX1", Type::Text, false, 60}, {"FAX2", Type::Text, false, 60},
          {"EMAIL", Type::Text, false, 200}, {"VERGIDAIRESI", Type::Text, false, 100}, {"VERGINO", Type::Text, false, 30},
          {"YETKILI", Type::Text, false, 100}, {"ANAGRUP", Type::Text, false, 100}, {"ALTGRUP", Type::Text, false, 100},
          {"OZELKOD", Type::Text, false, 100}, {"ISK1", Type::Number, false, 20}, {"ISK2", Type::Number, false, 20},
          {"ISK3", Type::Number, false, 20}, {"ISK4", Type::Number, false, 20}, {"TLBORC", Type::Number, false, 30},
          {"TLALACAK", Type::Number, false, 30}, {"SIPARISRED", Type::Text, false, 4000}, {"VADE", Type::Integer, false, 10}},
         makeCustomerSink},
        {"portfoy", "Portföy",
         {{"SATICINO", Type::Integer, Key, 20}, {"CARINO", Type::Integer, Key, 20}},
         makePortfolioSink},
        {"kullanici", "Kullanıcı",
         {{"KULLANICI", Type::Text, Key, 60, "KULLANICIADI"}, {"CARINO", Type::Integer, Key, 20},
          {"MAIL", Type::Text, false, 200}, {"SATICINO", Type::Integer, false, 20}, {"ISTASYON", Type::Text, false, 2000},
          {"SIFRE", Type::Text, false, 100}, {"AKTIF", Type::Flag, false, 10}},
         makeUserSink},
        {"hareket", "Cari hareket",
         {{"HAREKETNO", Type::Text, Key, 60}, {"CARINO", Type::Integer, Key, 20}, {"TARIH", Type::Date, Key, 30},
          {"TURADI", Type::Text, Key, 60}, {"EVRAK", Type::Text, false, 60}, {"BORC", Type::Number, false, 30},
          {"ALACAK", Type::Number, false, 30}, {"KUR", Type::Text, false, 10}, {"ACIKLAMA", Type::Text, false, 1000}},
         makeMovementSink},
        {"fatura", "Fatura",
         {{"HAREKETNO", Type::Text, Key, 60}, {"EVRAKNO", Type::Text, false, 60}, {"TARIH", Type::Date, false, 30},
          {"TIPI", Type::Text, false, 60}, {"VADE", Type::Integer, false, 10}, {"SATICIADI", Type::Text, false, 100},
          {"SIPARISNO", Type::Integer, false, 20}, {"SIPARISTARIHI", Type::Date, false, 30},
          {"IRSALIYENO", Type::Text, false, 60}, {"IRSALIYETARIHI", Type::Date, false, 30},
          {"STOKKODU", Type::Text, Key, 60, "KOD"}, {"MIKTAR", Type::Number, Key, 30},
          {"BIRIMFIYAT", Type::Number, Key, 30, "FIYAT"}, {"IND1", Type::Number, false, 20}, {"IND2", Type::Number, false, 20},
          {"IND3", Type::Number, false, 20}, {"IND4", Type::Number, false, 20}, {"KDV", Type::Number, Key, 20},
          {"ACIKLAMA", Type::Text, false, 1000}},
         makeInvoiceSink},
        {"tahsilat", "Tahsilat",
         {{"HAREKETNO", Type::Text, Key, 60}, {"TARIH", Type::Date, false, 30}, {"TURU", Type::Text, false, 60},
          {"CINS", Type::Text, Key, 60}, {"EVRAKNO", Type::Text, false, 60}, {"VADE", Type::Date, false, 30},
          {"TUTAR", Type::Number, Key, 30}, {"ACIKLAMA", Type::Text, false, 1000}, {"REF", Type::Text, false, 60},
          {"SAAT", Type::Text, false, 20}},
         makeCollectionSink},
        {"ilerleme", "Sipariş ilerlemesi",
         {{"SIPARISNO", Type::Integer, Key, 20}, {"DURUM", Type::Text, false, 60}, {"NOT", Type::Text, false, 1000, "NOTU|MESAJ"},
          {"SATIRNO", Type::Integer, false, 20}, {"STOKKODU", Type::Text, false, 60, "KOD"},
          {"TESLIMEDILEN", Type::Number, false, 30}},
         makeProgressSink},
    };
    // Callers receive a reference to the single static table, never a copy.
    return kinds;
}

// Unlike header matching, the kind name is compared exactly, with no folding, so "Stok" does not
// find "stok". An unknown name gives nullptr.
const ImportKind *findKind(const QString &name)
{
    for (const ImportKind &k : importKinds()) {
        if (name == QLatin1StringView(k.name))
            return &k;
    }
    return nullptr;
}

} // namespace server::admin
