// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/record.h"

// Each X(kind, name) entry defines one field. The same list is expanded by DALMIRO_RECORD in the
// class, by DALMIRO_RECORD_META for the record's metadata and by DALMIRO_FIELD_COPY in Kopyala, so
// a field added here appears in all three.
#define TMOBILSTOK_FIELDS(X) \
    X(Int, StokNo) X(Int, ResimVar) X(Text, Resim) X(Int, Yeni) X(Text, Departman) \
    X(Float, VerilenSiparis) X(Text, AltGrup) X(Int, Durum) X(Text, Renk) X(Text, Birim) \
    X(Float, KDV) X(Float, AlinanSiparis) X(Float, Isk2) X(Text, AnaGrup) X(Text, Kod) \
    X(Float, Isk3) X(Float, ListeFiyati) X(Text, Beden) X(Float, NetFiyat) X(Float, Isk1) \
    X(Float, KDVliFiyat) X(Float, Isk4) X(Text, OzelKod) X(Int, Kampnayali) X(Text, Barkod) \
    X(Float, IndirimOran) X(Float, Kalan) X(Text, UreticiKod) X(Float, KampanyaliFiyat) \
    X(Text, OemNo) X(Int, BarkodNo) X(Text, PKod) X(Text, DpKod) X(Text, Adi) X(Float, Fiyat)

class TMobilStok : public rpc::Record
{
    DALMIRO_RECORD(TMobilStok, TMOBILSTOK_FIELDS)
public:
    // Sets Birim to "ADET" and KDV to 18.0; no other field is given a value here.
    TMobilStok();
    /// Copies every field but PKod and DpKod, which keep their values.
    void Kopyala(const TMobilStok &source);
};

class TMobilStoklar : public rpc::OwningList<TMobilStok>
{
public:
    // Built on the first call as a function-local static that holds the name
    // "mobilstokunit.TMobilStoklar" and an empty field set. Every later call returns that same
    // object.
    static const rpc::RecordMeta &staticMeta();
    // Returns the shared static, so every instance reports the very same RecordMeta object.
    const rpc::RecordMeta &meta() const override { return staticMeta(); }
};

// Unlike TMobilStok, whose Kopyala keeps PKod and DpKod, TMobilSepet::Kopyala copies every field
// in this list.
#define TMOBILSEPET_FIELDS(X) \
    X(Int, KARGOID) X(Int, StokNo) X(Date, TARIH) X(Int, SIRANO) X(Text, CARIADI) \
    X(Date, VERILISTARIHI) X(Int, Durum) X(Float, MIKTAR) X(Int, VERENIDNO) X(Float, NETTUTAR) \
    X(Float, KDVLITUTAR) X(Float, KDV) X(Int, AKTAR) X(Text, SAAT) X(Float, VERGITUTARI) \
    X(Text, PKod) X(Text, MODEL) X(Float, INDIRIMTUTAR) X(Int, STOK_STOKNO) X(Float, BIRIMFIYAT) \
    X(Int, SEC) X(Text, OEM2) X(Text, OEM3) X(Text, AnaGrup) X(Text, MARKA) \
    X(Text, VEREN) X(Text, STOKADI) X(Text, OEM1) X(Int, CARINO) X(Int, VERENSIRANO) \
    X(Int, ACIKLAMA) X(Float, INDIRIMORANI2) X(Text, OEM4) X(Text, KUR) X(Float, INDIRIMORANI3) \
    X(Int, SIPARISNO) X(Float, IDNO) X(Text, OzelKod) X(Text, DpKod) X(Float, KURTL) \
    X(Float, INDIRIMORANI1) X(Text, DIGERADI) X(Text, Barkod) X(Float, TUTAR) X(Text, URETICIKODU) \
    X(Float, Kalan) X(Text, FINISHKOD) X(Text, CARIKOD) X(Float, NETBIRIMFIYAT) X(Text, OemNo) \
    X(Int, TESLIMID) X(Int, ResimVar) X(Text, Resim)

class TMobilSepet : public rpc::Record
{
    DALMIRO_RECORD(TMobilSepet, TMOBILSEPET_FIELDS)
public:
    void Kopyala(const TMobilSepet &source);
};

class TMobilSepetler : public rpc::OwningList<TMobilSepet>
{
public:
    static const rpc::RecordMeta &staticMeta();
    const rpc::RecordMeta &meta() const override { return staticMeta(); }
};

// Every field here is copied by TMobilCariBilgisi::Kopyala; none is held back.
#define TMOBILCARIBILGISI_FIELDS(X) \
    X(Text, BILGISAYARID) X(Text, SEHIR) X(Text, FAX1) X(Text, SATICIMAIL) X(Text, SATICIADI) \
    X(Text, CARIADI) X(Text, EMAIL) X(Text, VERGIDAIRESI) X(Text, YETKILI) X(Text, AltGrup) \
    X(Text, TEL2) X(Text, SIFRE) X(Text, GSM) X(Text, TEL1) X(Text, ADRES2) \
    X(Float, TLBORC) X(Float, TLALACAK) X(Text, ADRES1) X(Text, ULKE) X(Text, AnaGrup) \
    X(Int, CARINO) X(Float, TLBAKIYE) X(Text, VERGINO) X(Text, MAIL) X(Text, OzelKod) \
    X(Text, KULLANICIADI) X(Text, SATICITELEFON) X(Text, CARIKOD) X(Text, FAX2) X(Text, ILCE)

class TMobilCariBilgisi : public rpc::Record
{
    DALMIRO_RECORD(TMobilCariBilgisi, TMOBILCARIBILGISI_FIELDS)
public:
    void Kopyala(const TMobilCariBilgisi &source);
};

// One opening announcement; Resim is the picture as hexadecimal text.
#define TACILISEKRAN_FIELDS(X) X(Int, SiraNo) X(Text, Resim) X(Text, Baslik) X(Text, Arama)

// Unlike the three records above, this one has no Kopyala.
class TAcilisEkran : public rpc::Record
{
    DALMIRO_RECORD(TAcilisEkran, TACILISEKRAN_FIELDS)
};

class TAcilisEkranlar : public rpc::OwningList<TAcilisEkran>
{
public:
    // Like the other list metas, it carries only a class name, here
    // "mobilstokunit.TAcilisEkranlar", and no fields.
    static const rpc::RecordMeta &staticMeta();
    const rpc::RecordMeta &meta() const override { return staticMeta(); }
};

/// Refers to announcements it does not own: freeing it frees none of them.
class TAcilisEkranlariki : public rpc::RecordList
{
public:
    // Named "mobilstokunit.TAcilisEkranlariki" with no fields; the item type is reported through
    // itemClassName instead.
    static const rpc::RecordMeta &staticMeta();
    const rpc::RecordMeta &meta() const override { return staticMeta(); }

    // Returns the list of pointers by value, so the TAcilisEkran objects themselves are shared
    // rather than copied.
    QList<TAcilisEkran *> Ekranlar() const { return FEkranlar; }
    // Replaces the pointer list and leaves the previous items neither freed nor changed.
    void setEkranlar(const QList<TAcilisEkran *> &v) { FEkranlar = v; }

    // Takes the item class name from TAcilisEkran's metadata, so generic list code learns the item
    // type without an owning container.
    QString itemClassName() const override { return TAcilisEkran::staticMeta().className; }
    // False tells generic list code not to free the items when this list goes away.
    bool ownsItems() const override { return false; }
    int count() const override { return int(FEkranlar.size()); }
    // i must lie in [0, count()).
    const rpc::Record *item(int i) const override { return FEkranlar.at(i); }
    // static_cast does no runtime check, so item must really be a TAcilisEkran. The list only
    // stores the pointer and takes no ownership.
    void appendItem(rpc::Record *item) override { FEkranlar.append(static_cast<TAcilisEkran *>(item)); }
    // Returns a fresh TAcilisEkran owned by the caller through the unique_ptr; it is not added to
    // the list.
    std::unique_ptr<rpc::Record> newItem() const override { return std::make_unique<TAcilisEkran>(); }
    // Names the member that stores the items.
    const char *itemsFieldName() const override { return "FEkranlar"; }

private:
    QList<TAcilisEkran *> FEkranlar;
};
