// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The announcement page: one large picture per row, loaded each time the page
// is shown; a double-click follows the announcement's marker, as a click in
// the opening announcements does.
#include "mainwindow/Unit1.h"

#include "core/beklesinu.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "remote/proxim.h"

#include <QLineEdit>
#include <QTabWidget>

namespace {

// The announcement grid's rows, in the order of its columns.
enum AnnouncementField { Picture, Title, Marker };

struct Announcement
{
    QByteArray picture; // what the picture cell shows (see AnnouncementPicture)
    QString title;
    QString marker;
};

} // namespace

void TForm1::buildAnnouncementPage()
{
    duyurular->addField(QStringLiteral("RESIM"), ds::FieldType::Blob);
    duyurular->addField(QStringLiteral("BASLIK"), ds::FieldType::Text);
    duyurular->addField(QStringLiteral("ARAMA"), ds::FieldType::Text);
    duyurular->open();

    const auto column = [](const char *name, const char *field, bool shown, grid::CellKind kind) {
        grid::ColumnSpec c;
        c.objectName = QStringLiteral("cxGridduyuruBandedDuyuru") + QLatin1StringView(name);
        c.field = QLatin1StringView(field);
        c.shown = shown;
        c.offered = false;
        c.kind = kind;
        c.width = shown ? 605 : 0;
        c.filterable = false;
        c.captionHidden = true;
        return c;
    };
    grid::GridStyle style;
    style.font = QFont(QStringLiteral("Arial"));
    style.font.setPixelSize(11);
    style.headerVisible = false;
    style.footer = false;
    style.indicatorWidth = 0;
    style.rowHeight = 405;
    // A light silver look: every row alike, the focused one a shade darker.
    style.evenRow = style.oddRow = QColor(0xEE, 0xEE, 0xEE);
    style.gridLines = QColor(0xDD, 0xDD, 0xDD);
    style.selectionBackground = QColor(0xD6, 0xD6, 0xD6);

    cxGridduyuruBandedDuyuru = grid::GridView::filling(sTabSheetduyuru, QStringLiteral("cxGridduyuruBandedDuyuru"), style,
                                                       {column("duyuru", "RESIM", true, grid::CellKind::Image),
                                                        column("baslik", "BASLIK", false, grid::CellKind::Text),
                                                        column("arama", "ARAMA", false, grid::CellKind::Text)});
    cxGridduyuruBandedDuyuru->setSortingEnabled(false);
    cxGridduyuruBandedDuyuru->setFilteringEnabled(false);
    cxGridduyuruBandedDuyuru->setDataSet(duyurular);
    connect(cxGridduyuruBandedDuyuru, &grid::GridView::doubleClicked, this,
            [this] { cxGridduyuruBandedDuyuruDblClick(); });
}

void TForm1::sTabSheetduyuruShow()
{
    std::shared_ptr<rpc::Connection> baglanti = bagc->clone();
    auto list = std::make_shared<QList<Announcement>>();
    LoadPage(
        sTabSheetduyuru, cxGridduyuruBandedDuyuru, gifduyuru, false,
        [baglanti, list] {
            if (!OpenWithRetry(*baglanti, 0))
                return false;
            {
                TServerMethods1Client proxy(baglanti.get());
                if (const TAcilisEkranlar *ekranlar = proxy.AcilisEkranlarVer()) {
                    for (int i = 0; i < ekranlar->Count(); ++i) {
                        const TAcilisEkran *e = ekranlar->Items(i);
                        list->append({AnnouncementPicture(e->Resim()), e->Baslik(), e->Arama()});
                    }
                }
            }
            baglanti->close();
            return true;
        },
        [this, list](bool ok) {
            if (!ok) {
                MessageDialog(ConnectionFailedText(), ui::Error, ui::OkOnly, ui::Ok);
                return;
            }
            // The rows change on this thread only; the grid redraws once.
            duyurular->disableControls();
            duyurular->emptyDataSet();
            for (const Announcement &a : *list) {
                const int row = duyurular->appendRow();
                if (!a.picture.isEmpty())
                    duyurular->setValue(row, Picture, a.picture);
                duyurular->setText(row, Marker, a.marker);
                duyurular->setText(row, Title, a.title);
            }
            duyurular->first();
            duyurular->enableControls();
        });
}

void TForm1::cxGridduyuruBandedDuyuruDblClick()
{
    const int row = cxGridduyuruBandedDuyuru->focusedRow();
    if (row < 0)
        return;
    const QString arama = duyurular->field(Marker)->asString(row);
    if (arama.trimmed().isEmpty())
        return;
    FollowMarker(arama);
}

void TForm1::FollowMarker(const QString &arama)
{
    QWidget *page = arama == QStringLiteral("#KAMPANYA#") ? skampanyali
                    : arama == QStringLiteral("#YENİ#")   ? syeniler
                                                          : nullptr;
    if (!page) {
        araedit->setText(arama);
        SpeedButton2Click();
        return;
    }
    const int index = sPageControl1->indexOf(page);
    // A page this user does not have (the campaign page of customer type 4)
    // is not opened by a marker either.
    if (!sPageControl1->isTabVisible(index))
        return;
    if (sPageControl1->currentIndex() == index)
        onPageChanged(index); // already showing: it loads as a new showing would
    else
        sPageControl1->setCurrentIndex(index);
}
