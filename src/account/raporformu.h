// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

class QDateEdit;
class QPushButton;
class QTabWidget;
class TSonucBilgisi;
namespace ds {
class DataSet;
}
namespace grid {
class GridView;
}
namespace rpc {
class Connection;
}
namespace ui {
class GifAnimator;
}

// The representatives' sales reports ("Raporlar") for a date range: the
// orders their customers gave ("Alınan Siparişler"), grouped by
// representative with a footer per group, and the items sold ("Satılan
// Stoklar"). "Göster" loads the report of the page in front, on a worker
// over a clone of the window's connection; each grid can be saved as a
// spreadsheet.
class Traporform : public QDialog
{
    Q_OBJECT
public:
    explicit Traporform(QWidget *AOwner = nullptr);
    ~Traporform() override;

    std::unique_ptr<rpc::Connection> bag; ///< the window's own clone of the main connection
    TSonucBilgisi *sbilgi = nullptr;      ///< the main window's sign-in record

    ds::DataSet *siparis = nullptr; ///< orders received
    ds::DataSet *stok = nullptr;    ///< items sold
    QDateEdit *tarih1 = nullptr;
    QDateEdit *tarih2 = nullptr;
    QPushButton *Button1 = nullptr; ///< "Göster"
    QPushButton *Button2 = nullptr; ///< "Excel Kaydet"
    ui::GifAnimator *gif = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    QWidget *tabsiparis = nullptr;
    QWidget *tabstok = nullptr;
    grid::GridView *cxGrid1DBTableView1 = nullptr; ///< orders, grouped by SATICIADI
    grid::GridView *cxGrid2DBTableView1 = nullptr; ///< items

    void FormCreate();
    void Button1Click();
    void Button2Click();
    bool loading() const { return m_loading; }

signals:
    /// A report's load has ended; false when nothing was loaded.
    void reportLoaded(bool ok);

private:
    void Yukle(bool orders);
    bool m_loading = false;
};
