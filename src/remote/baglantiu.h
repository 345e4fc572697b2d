// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/record.h"

// The sign-in record: who is signed in, for which customer account, from which
// workstation. Field names and their order are the contract with the server.
#define TSONUCBILGISI_FIELDS(X) \
    X(Text, BILGISAYARID) X(Text, SaticiMail) X(Int, Sirano) X(Text, CariAdi) \
    X(Text, SIFRE) X(Int, SaticiNo) X(Int, CARINO) X(Int, AKTIF) \
    X(Text, Kullanicimail) X(Text, ADI) X(Text, SaticiTelefon) X(Text, carikod) \
    X(Bool, Varmi) X(Text, SaticiAdi) X(Text, BilgiSayarAdi) X(Text, Disip) \
    X(Text, Icip) X(Text, BilgisayarKullanici) X(Int, MusteriTipi) X(Int, Version)

class TSonucBilgisi : public rpc::Record
{
    DALMIRO_RECORD(TSonucBilgisi, TSONUCBILGISI_FIELDS)
public:
    TSonucBilgisi();
    void Kopyala(const TSonucBilgisi &source);
};

// The footer of an order.
#define TSIPARISDIPAYRINTI_FIELDS(X) \
    X(Text, SizinMesaj) X(Text, Durumu) X(Text, Veren) X(Text, Kargo) \
    X(Text, BizimMesaj) X(Text, TeslimCinsi) X(Text, KargoCinsi) X(Text, SaticiNotu)

class TSiparisDipAyrinti : public rpc::Record
{
    DALMIRO_RECORD(TSiparisDipAyrinti, TSIPARISDIPAYRINTI_FIELDS)
public:
    void Kopyala(const TSiparisDipAyrinti &source);
};

// Order-status counts behind a sales representative's status buttons.
#define TTUSSONUCLARI_FIELDS(X) \
    X(Int, Alindi) X(Int, Onaylandi) X(Int, ParcaliHazirlandi) X(Int, SevkEdildi) \
    X(Int, Hazirlandi) X(Int, Goruldu)

class TTusSonuclari : public rpc::Record
{
    DALMIRO_RECORD(TTusSonuclari, TTUSSONUCLARI_FIELDS)
public:
    void Kopyala(const TTusSonuclari &source);
};
