// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "remote/mobilstokunit.h"

#define DALMIRO_LIST_META(Class) \
    const rpc::RecordMeta &Class::staticMeta() \
    { \
        static const rpc::RecordMeta meta{QStringLiteral("mobilstokunit." #Class), {}}; \
        return meta; \
    }

DALMIRO_RECORD_META(TMobilStok, "mobilstokunit", TMOBILSTOK_FIELDS)
DALMIRO_RECORD_META(TMobilSepet, "mobilstokunit", TMOBILSEPET_FIELDS)
DALMIRO_RECORD_META(TMobilCariBilgisi, "mobilstokunit", TMOBILCARIBILGISI_FIELDS)
DALMIRO_RECORD_META(TAcilisEkran, "mobilstokunit", TACILISEKRAN_FIELDS)
DALMIRO_LIST_META(TMobilStoklar)
DALMIRO_LIST_META(TMobilSepetler)
DALMIRO_LIST_META(TAcilisEkranlar)
DALMIRO_LIST_META(TAcilisEkranlariki)

TMobilStok::TMobilStok()
{
    FBirim = QStringLiteral("ADET");
    FKDV = 18.0;
}

void TMobilStok::Kopyala(const TMobilStok &source)
{
    // PKod and DpKod are not part of the copy; they keep this record's values.
    const QString pkod = FPKod;
    const QString dpkod = FDpKod;
    TMOBILSTOK_FIELDS(DALMIRO_FIELD_COPY)
    FPKod = pkod;
    FDpKod = dpkod;
}

void TMobilSepet::Kopyala(const TMobilSepet &source)
{
    TMOBILSEPET_FIELDS(DALMIRO_FIELD_COPY)
}

void TMobilCariBilgisi::Kopyala(const TMobilCariBilgisi &source)
{
    TMOBILCARIBILGISI_FIELDS(DALMIRO_FIELD_COPY)
}
