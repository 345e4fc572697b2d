// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/adresbilgisi.h"

QString DistributorAddressText()
{
    return QStringLiteral(
        "Zelvar Otomotiv Yedek Parça San. ve Tic. A.Ş.\n"
        "Oto Sanayi Sitesi 14. Blok No: 27\n"
        "Nilüfer / BURSA\n"
        "Tel: 0 (224) 443 57 00\n"
        "Faks: 0 (224) 443 57 09\n"
        "b2b@zelvarotomotiv.com.tr");
}
