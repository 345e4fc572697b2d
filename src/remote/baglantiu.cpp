// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "remote/baglantiu.h"

DALMIRO_RECORD_META(TSonucBilgisi, "baglantiu", TSONUCBILGISI_FIELDS)
DALMIRO_RECORD_META(TSiparisDipAyrinti, "baglantiu", TSIPARISDIPAYRINTI_FIELDS)
DALMIRO_RECORD_META(TTusSonuclari, "baglantiu", TTUSSONUCLARI_FIELDS)

TSonucBilgisi::TSonucBilgisi()
{
    // Until the server fills it, a record speaks for role 1 and version 1.
    FMusteriTipi = 1;
    FVersion = 1;
}

void TSonucBilgisi::Kopyala(const TSonucBilgisi &source)
{
    TSONUCBILGISI_FIELDS(DALMIRO_FIELD_COPY)
}

void TSiparisDipAyrinti::Kopyala(const TSiparisDipAyrinti &source)
{
    TSIPARISDIPAYRINTI_FIELDS(DALMIRO_FIELD_COPY)
}

void TTusSonuclari::Kopyala(const TTusSonuclari &source)
{
    TTUSSONUCLARI_FIELDS(DALMIRO_FIELD_COPY)
}
