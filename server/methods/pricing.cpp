// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/pricing.h"

#include "common/money.h"
#include "server/methods/methods.h"
#include "server/store/store.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace server {

// Reads the account's isk1 to isk4 into rate[0] to rate[3]. An unknown carino finds no row, so all
// four rates stay at zero and the account's prices carry no discount.
Discounts discountsFor(QSqlDatabase db, int carino)
{
    Discounts d;
    QSqlQuery &q = store::execPrepared(db, QStringLiteral("SELECT isk1, isk2, isk3, isk4 FROM musteri WHERE carino = ?"), {carino});
    if (q.next()) {
        for (int i = 0; i < 4; ++i)
            d.rate[i] = q.value(i).toDouble();
    }
    // Releases the result set of the query, which is held by reference, before returning.
    q.finish();
    return d;
}

double maxRepresentativeDiscount(QSqlDatabase db)
{
    const QVariant setting =
        store::scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'temsilci_azami_indirim'"));
    bool ok = false;
    const double percent = setting.toDouble(&ok);
    // A missing setting, or one that does not parse as a number, gives
    // DefaultMaxRepresentativeDiscount. A parsed value is held to 0..100, so 150 gives 100 and -5
    // gives 0.
    return setting.isValid() && ok ? std::clamp(percent, 0.0, 100.0) : DefaultMaxRepresentativeDiscount;
}

QString discountText(const double rate[4])
{
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        // Rates of zero or below are skipped, so {40, 10, 0, 5} gives "40+10+5" and four zeros
        // give empty text.
        if (rate[i] > 0)
            parts << QString::number(rate[i], 'g', 6);
    }
    return parts.join(u'+');
}

double netOf(double price, const double rate[4])
{
    // The client forms a typed price's net with the same routine.
    return NetPrice(price, rate);
}

ItemPrice priceOf(double listPrice, int campaign, double campaignPrice, const Discounts &d)
{
    ItemPrice p;
    // Any positive campaign value marks a campaign item. Its ind stays all zeros, so netOf takes
    // no discount off the campaign price.
    p.k = campaign > 0 ? 1 : 0;
    if (p.k) {
        p.fiyat = campaignPrice;
    } else {
        p.fiyat = listPrice;
        std::copy(std::begin(d.rate), std::end(d.rate), std::begin(p.ind));
    }
    p.net = netOf(p.fiyat, p.ind);
    return p;
}

// Each amount is rounded on its own, and the discount is taken as the difference of two rounded
// amounts, so tutar = nettutar + indirimtutar holds exactly. Example: 3 at 10.00 with ind
// {10,0,0,0} gives tutar 30.00, netbirimfiyat 9.00, nettutar 27.00 and indirimtutar 3.00. Tax is
// then worked out on the 27.00.
BasketLine computeLine(double miktar, double birimfiyat, const double ind[4], double kdv)
{
    BasketLine l{};
    l.miktar = miktar;
    l.birimfiyat = birimfiyat;
    std::copy(ind, ind + 4, l.ind);
    l.kdv = kdv;
    l.tutar = RoundMoney(miktar * birimfiyat);
    l.netbirimfiyat = netOf(birimfiyat, ind);
    l.nettutar = RoundMoney(miktar * l.netbirimfiyat);
    l.indirimtutar = RoundMoney(l.tutar - l.nettutar);
    l.vergitutari = VatOn(l.nettutar, kdv);
    return l;
}

} // namespace server
