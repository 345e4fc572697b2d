// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The stock detail dialog (each way of filling it) and the order
// confirmation for the screenshot tool, filled from the demo server as
// the demo dealer sees them.
#include "orders/ONAYSIPU.h"
#include "orders/stokayarintiU.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "screenshot/screenshots.h"
#include "screenshot/signedin.h"
#include "windowkit/radiogroup.h"

#include <QLabel>
#include <QSpinBox>

namespace {

// The demo dealer's data, fetched once per picture.
struct Demo : DemoSession
{
    using DemoSession::DemoSession;
    // A search's rows, positioned on the first row that passes the test.
    bool search(const QString &text, ds::DataSet &into, const std::function<bool(ds::DataSet &)> &wanted)
    {
        // The proxy works over the demo session's connection. The search is given a fresh copy of
        // the session's record rather than the record itself.
        TServerMethods1Client proxy(&con);
        auto copy = new TSonucBilgisi;
        copy->Kopyala(bilgi);
        // A failed load gives false before any row is tested.
        if (!into.loadPacket(proxy.StokAraGetir(text, copy)))
            return false;
        // The scan stops on the first matching row and leaves the cursor there, so the caller
        // reads that row's fields without searching again.
        for (into.first(); !into.eof(); into.next()) {
            if (wanted(into))
                return true;
        }
        // No row passed the test. The cursor is at the end and the caller gets false.
        return false;
    }
    // Fetches the stock's picture as JPEG bytes. Without a stream, or with a size of zero, it
    // returns a null pixmap, which makeDetail checks.
    QPixmap picture(int stokno)
    {
        TServerMethods1Client proxy(&con);
        qint64 size = 0;
        rpc::Stream *stream = proxy.ResimVer5(stokno, size);
        QPixmap pixmap;
        if (stream && size > 0)
            pixmap.loadFromData(stream->readAll(), "JPEG");
        return pixmap;
    }
};

int intOf(ds::DataSet &set, const char *name)
{
    return set.FieldByName(QLatin1StringView(name)).AsInteger();
}

// Each variant picks where makeDetail gets its row and which Fill method fills the dialog.
enum Variant { Stock, StockCampaign, NewItem, Campaign, BasketLine };

// Without a server host no data can be fetched, so it returns no window. main then reports that
// the factory built no window and counts a failure.
QWidget *makeDetail(const ui::ScreenshotContext &context, Variant variant)
{
    if (context.host.isEmpty())
        return nullptr;
    try {
        Demo demo(context);
        ds::DataSet rows;
        // Campaign variants want a search row whose K is above zero; the others want K of zero or
        // less. For example, a row with K 3 suits StockCampaign and Campaign but not Stock or
        // NewItem.
        const bool campaign = variant == StockCampaign || variant == Campaign;
        auto *dialog = new Tstokayarinti;
        // The basket line comes from the dealer's basket, not from a search.
        if (variant == BasketLine) {
            TServerMethods1Client proxy(&demo.con);
            // An empty basket leaves nothing to show, so the dialog built above is deleted before
            // returning.
            if (!rows.loadPacket(proxy.SepetVer2(demo.bilgi.CARINO())) || rows.recordCount() == 0) {
                delete dialog;
                return nullptr;
            }
            rows.first();
            dialog->FillFromBasketLine(rows);
        } else {
            // The row must also have RESIM equal to 1, so the dialog can show a picture.
            const bool found = demo.search(QStringLiteral("FREN"), rows, [campaign](ds::DataSet &s) {
                return (intOf(s, "K") > 0) == campaign && intOf(s, "RESIM") == 1;
            });
            if (!found) {
                delete dialog;
                return nullptr;
            }
            // NewItem and Stock also pass the customer type; Campaign fills from the row alone.
            if (variant == NewItem)
                dialog->FillFromNewItem(rows, demo.bilgi.MusteriTipi());
            else if (variant == Campaign)
                dialog->FillFromCampaignItem(rows);
            else
                dialog->FillFromStock(rows, demo.bilgi.MusteriTipi());
        }
        // Basket rows name the stock number STOKNO, while search rows name it STOK_STOKNO.
        const QPixmap picture =
            demo.picture(intOf(rows, variant == BasketLine ? "STOKNO" : "STOK_STOKNO"));
        // When no picture arrives, the dialog keeps its own image.
        if (!picture.isNull())
            dialog->Image1()->setPixmap(picture);
        return dialog;
    } catch (...) {
        return nullptr;
    }
}

// Needs no server. The summary text is fixed, so the context goes unused.
QWidget *makeConfirmation(const ui::ScreenshotContext &)
{
    auto *dialog = new TONAYSIP;
    // A note long enough to wrap: the window grows to show all of it.
    dialog->SetSummary(QStringLiteral("Kullanıcı: demo\r\nCari     : DEMO OTO PARÇA LTD. ŞTİ.\r\n"
                                      "Teslim   : Depodan Teslim Alınacak\r\n\r\nTutar    : 1.284,62\r\n"
                                      "Açıklama : Öğleden önce teslim rica ederiz. Fren balatalarını ayrı koliye"
                                      " koyarsanız seviniriz; faturayı da koliye ekleyiniz. Şimdiden teşekkürler,"
                                      " iyi çalışmalar dileriz."));
    return dialog;
}

} // namespace

// These registrations give no size and no readiness test. main sizes each dialog from its size
// hint, at least 200×100. settle then stops after its first round and waits only its extra 250
// milliseconds.
DALMIRO_SCREENSHOT(stokayarintiStock, {QStringLiteral("stokayarinti-stock"),
                                       QStringLiteral("Sepete Ekle, stok listesinden (normal fiyat)"),
                                       [](const ui::ScreenshotContext &c) { return makeDetail(c, Stock); }, {}, {}});
DALMIRO_SCREENSHOT(stokayarintiStockCampaign,
                   {QStringLiteral("stokayarinti-stock-campaign"),
                    QStringLiteral("Sepete Ekle, stok listesinden (kampanyalı fiyat)"),
                    [](const ui::ScreenshotContext &c) { return makeDetail(c, StockCampaign); }, {}, {}});
DALMIRO_SCREENSHOT(stokayarintiNew, {QStringLiteral("stokayarinti-new"),
                                     QStringLiteral("Sepete Ekle, yeni stoklardan"),
                                     [](const ui::ScreenshotContext &c) { return makeDetail(c, NewItem); }, {}, {}});
DALMIRO_SCREENSHOT(stokayarintiCampaign, {QStringLiteral("stokayarinti-campaign"),
                                          QStringLiteral("Sepete Ekle, kampanyalı stoklardan"),
                                          [](const ui::ScreenshotContext &c) { return makeDetail(c, Campaign); }, {},
                                          {}});
DALMIRO_SCREENSHOT(stokayarintiBasket, {QStringLiteral("stokayarinti-basket"),
                                        QStringLiteral("Sepete Ekle, sepet satırını değiştirme"),
                                        [](const ui::ScreenshotContext &c) { return makeDetail(c, BasketLine); }, {},
                                        {}});
DALMIRO_SCREENSHOT(onaysip, {QStringLiteral("onaysip"), QStringLiteral("Sipariş Onay"), makeConfirmation, {}, {}});
