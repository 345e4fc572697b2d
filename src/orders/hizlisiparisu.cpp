// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/hizlisiparisu.h"

#include "common/money.h"
#include "core/beklesinu.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "tablefile/tabular.h"
#include "windowkit/stockcolumns.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <atomic>

using quickorder::Candidate;

// One batch of lines handed to the lookup workers: each takes the next line
// until none is left, the window is gone or the server cannot be reached.
struct Thizlisiparis::LookupRun
{
    // Indexes into m_lines. Position i in lines, codes and stoknos describes the same entry, and
    // the worker's result for position i is shown on grid line lines.at(i).
    QList<int> lines;
    QStringList codes;
    QList<int> stoknos;
    // Shared cursor: each worker takes next++, so no two workers ask about the same position.
    std::atomic<int> next{0};
    // Set by a worker that cannot reach the server, or by the window's destructor. The other
    // workers finish their present call and leave the loop.
    std::atomic<bool> stop{false};
    // Workers of this batch still running. WorkerEnded counts it down, and the last one to end
    // marks the lines never asked about.
    int workers = 0;
};

namespace {

// Money format for prices, the total column and its footer sum, and the choice box.
const QString kMoney = QStringLiteral("#,###,##0.00");

QString amount(double v)
{
    return ds::formatNumber(v, kMoney);
}

// One line's lookup on a worker. False when the server could not be asked
// (the connection is gone and would not open again); a remote error of the
// search itself is the line's note.
bool lookUp(TServerMethods1Client &proxy, rpc::Connection &connection, const TSonucBilgisi &bilgi,
            const QString &code, int stokno, quickorder::Match &match, QString &error)
{
    // At most two passes. The second happens only after a client-side "rpc." error and a
    // successful reopen; every other outcome returns during the first pass.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            // Each call gets its own copy of the sign-in record, made from the copy the batch's
            // workers share.
            auto *copy = new TSonucBilgisi;
            copy->Kopyala(bilgi);
            const QByteArray packet = proxy.StokAraGetir(code, copy);
            ds::DataSet rows;
            // An unreadable packet is thrown as rpc::Error, so it goes through the same handling
            // as a failed call.
            if (!rows.loadPacket(packet))
                throw rpc::Error(QStringLiteral("Stok listesi okunamadı."));
            match = quickorder::match(rows, code, stokno);
            return true;
        } catch (const rpc::Error &e) {
            // Errors the client raises itself ("rpc.") mean the connection
            // is gone; the server's own are about this line.
            if (!e.className().startsWith(u"rpc.")) {
                // The server's message becomes this line's note, and the worker goes on with the
                // next line.
                error = e.message();
                return true;
            }
        } catch (...) {
            // Any other exception also becomes only this line's note. Only a lost connection stops
            // the worker.
            error = CurrentErrorText();
            return true;
        }
        // The connection broke: once more on a new one, then give up.
        connection.close();
        try {
            // If the reopen fails, the function returns false and the caller sets stop for the
            // whole batch.
            connection.open();
        } catch (...) {
            return false;
        }
    }
    // Reached only when the connection broke on both passes.
    return false;
}

} // namespace

Thizlisiparis::Thizlisiparis(QWidget *parent)
    : QDialog(parent)
    , satirlar(new ds::DataSet(this))
{
    setObjectName(QStringLiteral("hizlisiparis"));
    setWindowTitle(QStringLiteral("Hızlı Sipariş"));
    resize(1100, 640);
    satirlar->setObjectName(QStringLiteral("satirlar"));
    // The grid's row layout. ShowLine writes fields by name, so the order here only sets the order
    // the fields are added in.
    satirlar->addField(QStringLiteral("SIRA"), ds::FieldType::Integer);
    satirlar->addField(QStringLiteral("ARANAN"), ds::FieldType::Text);
    satirlar->addField(QStringLiteral("MIKTAR"), ds::FieldType::Float);
    satirlar->addField(QStringLiteral("DURUM"), ds::FieldType::Integer);
    satirlar->addField(QStringLiteral("KOD"), ds::FieldType::Text);
    satirlar->addField(QStringLiteral("ADI"), ds::FieldType::Text);
    satirlar->addField(QStringLiteral("MARKA"), ds::FieldType::Text);
    satirlar->addField(QStringLiteral("NETFIYAT"), ds::FieldType::Float);
    satirlar->addField(QStringLiteral("KDVDAHIL"), ds::FieldType::Float);
    satirlar->addField(QStringLiteral("TUTAR"), ds::FieldType::Float);
    satirlar->addField(QStringLiteral("SONUC"), ds::FieldType::Text);
    satirlar->addField(QStringLiteral("STOKNO"), ds::FieldType::Integer);
    // The money fields and the quantity get display formats; the stored values stay unrounded
    // doubles.
    for (const char *money : {"NETFIYAT", "KDVDAHIL", "TUTAR"})
        satirlar->findField(QLatin1StringView(money))->setDisplayFormat(kMoney);
    satirlar->findField(QStringLiteral("MIKTAR"))->setDisplayFormat(QStringLiteral("#,###,##0.##"));
    // The data set must be open before the grid is bound to it and rows are appended.
    satirlar->open();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(6, 6, 6, 6);
    Yapistir = new QPushButton(QStringLiteral("Yapıştır"), top);
    Yapistir->setObjectName(QStringLiteral("Yapistir"));
    Yapistir->setFixedSize(130, 34);
    Yapistir->setToolTip(QStringLiteral("Kopyaladığınız listeyi ekler: her satırda kod, barkod veya OEM no, sonra adet"));
    topRow->addWidget(Yapistir);
    DosyaAc = new QPushButton(QStringLiteral("Dosya Aç"), top);
    DosyaAc->setObjectName(QStringLiteral("DosyaAc"));
    DosyaAc->setFixedSize(130, 34);
    DosyaAc->setToolTip(QStringLiteral("Kod ve adet listesini bir Excel (XLSX) ya da CSV dosyasından alır"));
    topRow->addWidget(DosyaAc);
    bilgilbl = new QLabel(QStringLiteral("Listenizi kopyalayıp Ctrl+V ile yapıştırın: her satırda kod, barkod veya "
                                         "OEM no, sonra adet."),
                          top);
    bilgilbl->setObjectName(QStringLiteral("bilgilbl"));
    bilgilbl->setWordWrap(true);
    topRow->addWidget(bilgilbl, 1);
    ProgressBar1 = new QProgressBar(top);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(260);
    ProgressBar1->setFormat(QStringLiteral("%v / %m aranıyor"));
    ProgressBar1->hide();
    topRow->addWidget(ProgressBar1);
    page->addWidget(top);

    const stockcolumns::ColumnMaker col(QStringLiteral("cxGridHizli"), grid::CellKind::Text);
    using stockcolumns::kCentred;
    using stockcolumns::kPrice;
    QList<grid::ColumnSpec> columns = {
        col("SIRA", QStringLiteral("Satır"), 1, true, true, grid::CellKind::Text, kCentred),
        col("ARANAN", QStringLiteral("Aranan"), 2, true, true),
        col("MIKTAR", QStringLiteral("Adet"), 1, true, true, grid::CellKind::Text, kPrice),
        col("DURUM", QStringLiteral("Durum"), 1, true, true, grid::CellKind::StatusPicture, kCentred),
        col("KOD", QStringLiteral("Kod"), 2, true, true),
        col("ADI", QStringLiteral("Açıklama"), 3, true, true),
        col("MARKA", QStringLiteral("Marka"), 2, true, true),
        col("NETFIYAT", QStringLiteral("Net Fiyatı"), 2, true, true, grid::CellKind::Text, kPrice),
        col("KDVDAHIL", QStringLiteral("KDV Dahil Fiyat"), 2, true, true, grid::CellKind::Text, kPrice),
        col("TUTAR", QStringLiteral("Tutar"), 2, true, true, grid::CellKind::Text, kPrice),
        col("SONUC", QStringLiteral("Sonuç"), 3, true, true, grid::CellKind::WrappedText),
        col("STOKNO", QString(), 1, false, false),
    };
    // The widths the columns share the window's width by: the result text
    // the widest, the line number and quantity narrow.
    const int widths[] = {50, 140, 60, 60, 110, 190, 100, 95, 105, 100, 250, 0};
    // Widths are matched by position, so the widths array must keep the same count and order as
    // columns. The hidden STOKNO column gets 0.
    for (int i = 0; i < columns.size(); ++i)
        columns[i].width = widths[i];
    cxGridHizli = grid::GridView::filling(new QWidget(this), QStringLiteral("cxGridHizli"),
                                          stockcolumns::listGridStyle(QStringLiteral("Arial"), 13, true), columns);
    stockcolumns::setPictureColumns(cxGridHizli);
    // Footer: the line count under "Satır" and the sum of the "Tutar" column.
    cxGridHizli->setSummaries({{QStringLiteral("cxGridHizliSIRA"), grid::SummarySpec::Count, {}, {}},
                               {QStringLiteral("cxGridHizliTUTAR"), grid::SummarySpec::Sum, {}, kMoney}});
    cxGridHizli->setDataSet(satirlar);
    cxGridHizli->setAutoWidth(true);
    page->addWidget(cxGridHizli->parentWidget(), 1);

    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("Panel2"));
    auto *bottom = new QHBoxLayout(strip);
    bottom->setContentsMargins(6, 6, 6, 6);
    bottom->addWidget(new QLabel(QStringLiteral("Adet:"), strip));
    adet = new QSpinBox(strip);
    adet->setObjectName(QStringLiteral("adet"));
    // The quantity box has the same range that quickorder::quantityProblem accepts up to
    // MaxQuantity.
    adet->setRange(1, quickorder::MaxQuantity);
    adet->setFixedWidth(100);
    bottom->addWidget(adet);
    bottom->addSpacing(12);
    bottom->addWidget(new QLabel(QStringLiteral("Ürün:"), strip));
    secim = new QComboBox(strip);
    secim->setObjectName(QStringLiteral("secim"));
    secim->setMinimumWidth(420);
    bottom->addWidget(secim, 1);
    bottom->addStretch(0);
    Button1 = new QPushButton(QStringLiteral("Sepete Ekle"), strip);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Kapat"), strip);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2}) {
        b->setFixedSize(130, 40);
        bottom->addWidget(b);
    }
    page->addWidget(strip);

    connect(Yapistir, &QPushButton::clicked, this, &Thizlisiparis::YapistirClick);
    connect(DosyaAc, &QPushButton::clicked, this, &Thizlisiparis::DosyaAcClick);
    connect(Button1, &QPushButton::clicked, this, &Thizlisiparis::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::close);
    // Moving the focus refills the quantity and choice boxes from the newly focused line.
    connect(cxGridHizli, &grid::GridView::focusedRowChanged, this, [this] { ShowFocusedLine(); });
    connect(adet, &QSpinBox::valueChanged, this, [this](int v) {
        // m_showingFocused is true while ShowFocusedLine fills the box. Without this guard,
        // filling the box would write the clamped value back into the line.
        if (!m_showingFocused && cxGridHizli->focusedRow() >= 0)
            SetQuantity(cxGridHizli->focusedRow(), v);
    });
    // activated fires only on a user choice. Index 0 is the "Seçiniz" prompt, so index - 1 is the
    // candidate and picking the prompt gives -1, which clears the choice.
    connect(secim, &QComboBox::activated, this, [this](int index) {
        const int line = cxGridHizli->focusedRow();
        if (!m_showingFocused && line >= 0 && m_lines[size_t(line)].candidates.size() > 1)
            ChooseCandidate(line, index - 1);
    });
    // Called once with an empty grid, so both boxes start disabled.
    ShowFocusedLine();
}

Thizlisiparis::~Thizlisiparis()
{
    // Workers still asking finish their present call and stop.
    for (const std::shared_ptr<LookupRun> &run : m_runs)
        run->stop = true;
}

void Thizlisiparis::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+V anywhere in the window pastes the clipboard list, not only inside the grid.
    if (event->matches(QKeySequence::Paste)) {
        YapistirClick();
        return;
    }
    // Enter belongs to the quantity and choice boxes, never closes the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- lines in

void Thizlisiparis::YapistirClick()
{
    AddText(QApplication::clipboard()->text());
}

void Thizlisiparis::DosyaAcClick()
{
    // A non-native, modal open dialog for one existing file, starting in the documents folder.
    QFileDialog dialog(this, QStringLiteral("Dosya Aç"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("Liste (*.xlsx *.csv *.txt)"));
    dialog.setDirectory(DocumentsFolder());
    if (ui::execModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        AddFile(dialog.selectedFiles().constFirst());
}

void Thizlisiparis::AddFile(const QString &path)
{
    // Disabled while the file is read, so a second read cannot start. The completion callback
    // enables it again.
    DosyaAc->setEnabled(false);
    auto text = std::make_shared<QString>();
    auto error = std::make_shared<QString>();
    // A guarded pointer, because the window may close while the file is still being read.
    const QPointer<Thizlisiparis> self(this);
    // The file is read in the background. The text and any error come back through the shared
    // strings, and only the completion callback touches the window.
    RunInBackground([path, text, error] {
        try {
            // The reader takes the first row as the header; a list may have
            // none, so it is read as a line like the others.
            const std::unique_ptr<tablefile::TableSource> table = tablefile::openTableFile(path, {});
            QStringList lines{table->header().join(u'\t')};
            tablefile::SourceRow row;
            // Enough to say how many lines there were beyond what is taken.
            while (lines.size() <= 100000 && table->next(row))
                lines << row.fields.join(u'\t');
            *text = lines.join(u'\n');
        } catch (const tablefile::TableError &e) {
            *error = e.message();
        }
    })->Await([self, text, error] {
        // The window was closed during the read, so the result is dropped.
        if (!self)
            return;
        self->DosyaAc->setEnabled(true);
        if (!error->isEmpty())
            ui::messageDialog(QStringLiteral("Dosya okunamadı: %1").arg(*error), ui::Warning, ui::OkOnly, ui::Ok);
        else
            self->AddText(*text);
        // Emitted both after an error and after the text was added.
        emit self->fileRead();
    });
}

void Thizlisiparis::AddText(const QString &text)
{
    // The parser is given only the room left. With 40 lines present, it keeps at most MaxLines -
    // 40 entries and counts the rest in left.
    const quickorder::Parsed parsed = quickorder::parse(text, quickorder::MaxLines - lineCount());
    if (parsed.binary) {
        ui::messageDialog(QStringLiteral("Yapıştırılan bilgi metin değil; kod ve adet listesi okunamadı."), ui::Warning,
                          ui::OkOnly, ui::Ok);
        return;
    }
    // Neither entries nor lines beyond the limit means the text held no code at all.
    if (parsed.entries.isEmpty() && parsed.left == 0) {
        ui::messageDialog(QStringLiteral("Yapıştırılan bilgide kod bulunamadı. Her satırda kod, barkod veya OEM no, "
                                         "sonra adet olmalı."),
                          ui::Warning, ui::OkOnly, ui::Ok);
        return;
    }
    AddEntries(parsed.entries);
    // The reported list size is the text lines less the header lines the parser recognised.
    if (parsed.left > 0)
        ui::messageDialog(QStringLiteral("Listede %1 satır var; bir seferde en çok %2 satır alınır. İlk %3 satır "
                                         "alındı, %4 satır alınmadı.")
                              .arg(parsed.textLines - parsed.headers)
                              .arg(quickorder::MaxLines)
                              .arg(parsed.entries.size())
                              .arg(parsed.left),
                          ui::Warning, ui::OkOnly, ui::Ok);
}

void Thizlisiparis::AddEntries(const QList<quickorder::Entry> &all)
{
    const int from = lineCount();
    // A second cap on entries, so the grid never goes past MaxLines lines whatever the caller
    // passes.
    const QList<quickorder::Entry> entries = all.mid(0, std::max(0, quickorder::MaxLines - from));
    // Controls are disabled while rows are appended, so the grid is not refreshed once per row.
    satirlar->disableControls();
    for (const quickorder::Entry &e : entries) {
        Line line;
        line.entry = e;
        // Entries the parser flagged become Invalid and are never sent to the server.
        line.state = e.problem.isEmpty() ? State::Waiting : State::Invalid;
        m_lines.push_back(line);
        satirlar->appendRow();
        ShowLine(lineCount() - 1);
    }
    satirlar->enableControls();
    // Only the first batch moves the focus, so a later paste leaves the user's focused line in
    // place.
    if (from == 0 && lineCount() > 0)
        cxGridHizli->setFocusedRow(0);
    // Only lines from the new batch onward are considered for lookup.
    StartLookups(from);
    ShowFocusedLine();
    if (entries.size() < all.size())
        ui::messageDialog(QStringLiteral("Bir seferde en çok %1 satır alınır; %2 satır alınmadı.")
                              .arg(quickorder::MaxLines)
                              .arg(all.size() - entries.size()),
                          ui::Warning, ui::OkOnly, ui::Ok);
}

// ---------------------------------------------------------------- lookups

void Thizlisiparis::StartLookups(int from)
{
    auto run = std::make_shared<LookupRun>();
    for (int i = from; i < lineCount(); ++i) {
        // Only Waiting lines join the batch; Invalid lines are skipped.
        if (m_lines[size_t(i)].state != State::Waiting)
            continue;
        run->lines << i;
        run->codes << m_lines[size_t(i)].entry.code;
        run->stoknos << m_lines[size_t(i)].entry.stokno;
    }
    // Called even when the batch is empty, so new Invalid lines still change the bar's total.
    UpdateProgress();
    if (run->lines.isEmpty())
        return;
    m_runs.push_back(run);
    // One worker per line, up to Workers. Three new lines with a Workers of at least three start
    // three workers.
    run->workers = std::min<int>(Workers, int(run->lines.size()));
    // One copy of the sign-in record is shared by every worker of this batch.
    auto bilgim = std::make_shared<TSonucBilgisi>();
    bilgim->Kopyala(*bilgi);
    const QPointer<Thizlisiparis> self(this);
    for (int w = 0; w < run->workers; ++w) {
        ++m_runningWorkers;
        // Each worker gets its own cloned connection, so calls on different workers do not share
        // one.
        std::shared_ptr<rpc::Connection> clone = bagim->clone();
        RunInBackground([run, clone, bilgim, self] {
            // A worker whose connection will not open stops the whole batch. WorkerEnded then
            // marks the lines left over.
            if (!OpenWithRetry(*clone, 0))
                return void(run->stop = true);
            TServerMethods1Client proxy(clone.get());
            // Each pass takes the next free position atomically and ends when the list is used up
            // or stop is set.
            for (int i = run->next++; i < run->codes.size() && !run->stop; i = run->next++) {
                quickorder::Match match;
                QString error;
                if (!lookUp(proxy, *clone, *bilgim, run->codes.at(i), run->stoknos.at(i), match, error)) {
                    run->stop = true;
                    break;
                }
                const int line = run->lines.at(i);
                // Results are posted to the application object's thread, because m_lines and the
                // grid are changed only there. The QPointer drops results that arrive after the
                // window closed.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, line, match, error] {
                        if (!self)
                            return;
                        if (error.isEmpty()) {
                            self->LookedUp(line, match);
                        } else {
                            // A search error marks the line Unreached with the server's message,
                            // and it still counts toward the progress.
                            self->m_lines[size_t(line)].state = State::Unreached;
                            self->m_lines[size_t(line)].note = error;
                            ++self->m_done;
                            self->ShowLine(line);
                            self->UpdateProgress();
                        }
                    },
                    Qt::QueuedConnection);
            }
            clone->close();
        })->Await([self, run] {
            if (self)
                self->WorkerEnded(run);
        });
    }
}

void Thizlisiparis::LookedUp(int index, const quickorder::Match &match)
{
    Line &line = m_lines[size_t(index)];
    // Only lines still Waiting or Unreached take a result. A line in any other state keeps what it
    // has.
    if (line.state != State::Waiting && line.state != State::Unreached)
        return;
    line.candidates = match.candidates;
    line.chosen = -1;
    // No candidate gives NotFound, one is chosen at once, and several wait in Choice with nothing
    // chosen.
    if (match.candidates.isEmpty()) {
        line.state = State::NotFound;
    } else if (match.candidates.size() == 1) {
        line.state = State::Found;
        line.chosen = 0;
    } else {
        line.state = State::Choice;
    }
    ++m_done;
    ShowLine(index);
    // The boxes under the grid are refilled only when the result is for the focused line.
    if (index == cxGridHizli->focusedRow())
        ShowFocusedLine();
    UpdateProgress();
}

void Thizlisiparis::WorkerEnded(const std::shared_ptr<LookupRun> &run)
{
    // m_runningWorkers counts workers across all batches, and run->workers counts only this batch.
    // Only the last worker of a batch goes on to mark its lines.
    --m_runningWorkers;
    if (--run->workers > 0)
        return;
    // The lines no worker could ask about stay, marked; they can be pasted again.
    bool unreached = false;
    for (int line : run->lines) {
        Line &l = m_lines[size_t(line)];
        // Lines still Waiting were never asked because the batch stopped. They are marked so the
        // progress and the note are complete.
        if (l.state == State::Waiting) {
            l.state = State::Unreached;
            l.note = QStringLiteral("aranamadı: sunucuya ulaşılamadı");
            ++m_done;
            ShowLine(line);
            unreached = true;
        }
    }
    UpdateProgress();
    // lookupFinished waits until no batch has a worker left.
    if (m_runningWorkers == 0)
        emit lookupFinished();
    if (unreached)
        ui::messageDialog(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!\nAranamayan satırlar "
                                         "işaretlendi; bulunan satırlar duruyor."),
                          ui::Error, ui::OkOnly, ui::Ok);
}

void Thizlisiparis::UpdateProgress()
{
    // Invalid lines are left out of the total because they are never looked up. m_done counts
    // every looked-up line, found or not.
    const int total = int(std::count_if(m_lines.begin(), m_lines.end(),
                                         [](const Line &l) { return l.state != State::Invalid; }));
    // The maximum is kept at 1 or more, because a range of 0 to 0 makes QProgressBar show a busy
    // indicator.
    ProgressBar1->setMaximum(std::max(total, 1));
    ProgressBar1->setValue(std::min(m_done, total));
    ProgressBar1->setVisible(m_runningWorkers > 0);
    // "Sepete Ekle" is disabled while any lookup runs or an add is in progress.
    Button1->setEnabled(m_runningWorkers == 0 && !m_adding);
}

// ---------------------------------------------------------------- showing

QString Thizlisiparis::QuantityNote(const Line &line) const
{
    // A quantity problem outranks the basket note.
    if (!line.entry.quantityProblem.isEmpty())
        return line.entry.quantityProblem;
    if (line.chosen < 0)
        return {};
    const int stokno = line.candidates.at(line.chosen).stokno;
    // sepettekiler holds the quantities this window has added, keyed by stokno. With 5 in the
    // basket and 3 on the line, the note reads 5 and 8, unless 8 passes MaxQuantity.
    const auto inBasket = sepettekiler.constFind(stokno);
    if (inBasket == sepettekiler.constEnd())
        return {};
    const QLocale tr(QLocale::Turkish);
    const double total = *inBasket + line.entry.quantity;
    if (total > quickorder::MaxQuantity)
        return QStringLiteral("Sepette %1 adet var; bir satırda en çok %2 adet olabilir.")
            .arg(tr.toString(*inBasket))
            .arg(quickorder::MaxQuantity);
    return QStringLiteral("Sepette %1 adet var; %2 olacak").arg(tr.toString(*inBasket), tr.toString(total));
}

QString Thizlisiparis::lineNote(int index) const
{
    const Line &line = m_lines[size_t(index)];
    switch (line.state) {
    case State::Invalid:
        return line.entry.problem;
    case State::Waiting:
        return QStringLiteral("aranıyor...");
    case State::NotFound:
        return QStringLiteral("bulunamadı");
    case State::Choice:
        if (line.chosen < 0)
            return QStringLiteral("%1 ürün bulundu: aşağıdan seçiniz").arg(line.candidates.size());
        return QuantityNote(line);
    case State::Found:
        return QuantityNote(line);
    case State::Unreached:
    case State::Added:
    case State::Refused:
        return line.note;
    }
    // Returned only for a state value outside the cases above.
    return {};
}

int Thizlisiparis::chosenStock(int index) const
{
    const Line &line = m_lines[size_t(index)];
    // 0 stands for "nothing chosen" here.
    return line.chosen >= 0 ? line.candidates.at(line.chosen).stokno : 0;
}

double Thizlisiparis::lineQuantity(int index) const
{
    return m_lines[size_t(index)].entry.quantity;
}

int Thizlisiparis::candidateCount(int index) const
{
    return int(m_lines[size_t(index)].candidates.size());
}

void Thizlisiparis::ShowLine(int index)
{
    const Line &line = m_lines[size_t(index)];
    const auto set = [this, index](const char *field, const QVariant &v) {
        satirlar->setValue(index, satirlar->fieldIndex(QLatin1StringView(field)), v);
    };
    set("SIRA", line.entry.lineNo);
    set("ARANAN", line.entry.code);
    set("MIKTAR", line.entry.quantity);
    set("SONUC", lineNote(index));
    if (line.chosen >= 0) {
        const Candidate &c = line.candidates.at(line.chosen);
        set("STOKNO", c.stokno);
        set("DURUM", c.durum >= 0 ? QVariant(c.durum) : QVariant());
        set("KOD", c.kod);
        set("ADI", c.adi);
        set("MARKA", c.marka);
        set("NETFIYAT", c.netfiyat);
        set("KDVDAHIL", c.kdvdahil);
        set("TUTAR", line.entry.quantityProblem.isEmpty() ? QVariant(RoundMoney(c.kdvdahil * line.entry.quantity))
                                                          : QVariant());
    } else {
        // Without a chosen candidate, every item field is cleared, so an earlier choice does not
        // stay visible.
        for (const char *field : {"STOKNO", "DURUM", "KOD", "ADI", "MARKA", "NETFIYAT", "KDVDAHIL", "TUTAR"})
            set(field, QVariant());
    }
}

// The boxes under the grid act on the focused line: its quantity and, when
// the code named several items, which of them.
void Thizlisiparis::ShowFocusedLine()
{
    m_showingFocused = true;
    const int index = cxGridHizli->focusedRow();
    const bool have = index >= 0 && index < lineCount();
    secim->clear();
    if (have) {
        const Line &line = m_lines[size_t(index)];
        // The quantity is clamped to the box's range and truncated. A line with 2.7 shows 2, and
        // because of the guard the line keeps 2.7.
        adet->setValue(int(std::clamp(line.entry.quantity, 1.0, double(quickorder::MaxQuantity))));
        if (line.candidates.size() > 1)
            secim->addItem(QStringLiteral("Seçiniz (%1 ürün)").arg(line.candidates.size()));
        for (const Candidate &c : line.candidates)
            secim->addItem(QStringLiteral("%1  %2  %3  %4 TL").arg(c.kod, c.adi, c.marka, amount(c.kdvdahil)));
        // With several candidates, the prompt sits at index 0, so chosen + 1 selects the item, or
        // the prompt when chosen is -1.
        secim->setCurrentIndex(line.candidates.size() > 1 ? line.chosen + 1 : 0);
    }
    // Added lines are locked, and so is every line while an add runs. An Invalid line's quantity
    // cannot change, and the choice box needs more than one candidate.
    const bool editable = have && m_lines[size_t(index)].state != State::Added && !m_adding;
    adet->setEnabled(editable && m_lines[size_t(index)].state != State::Invalid);
    secim->setEnabled(editable && m_lines[size_t(index)].candidates.size() > 1);
    m_showingFocused = false;
}

void Thizlisiparis::ChooseCandidate(int index, int candidate)
{
    Line &line = m_lines[size_t(index)];
    // Added lines keep their item, and an index past the list is ignored.
    if (line.state == State::Added || candidate >= line.candidates.size())
        return;
    line.chosen = candidate < 0 ? -1 : candidate;
    // Changing a refused line makes it ready again, so the next "Sepete Ekle" sends it once more.
    if (line.state == State::Refused)
        line.state = line.candidates.size() > 1 ? State::Choice : State::Found;
    ShowLine(index);
}

void Thizlisiparis::SetQuantity(int index, double quantity)
{
    Line &line = m_lines[size_t(index)];
    if (line.state == State::Added)
        return;
    line.entry.quantity = quantity;
    // The quantity problem is recomputed with each new value, which also clears an old one.
    line.entry.quantityProblem = quickorder::quantityProblem(quantity);
    if (line.state == State::Refused)
        line.state = line.candidates.size() > 1 ? State::Choice : State::Found;
    ShowLine(index);
}

// ---------------------------------------------------------------- into the basket

void Thizlisiparis::Button1Click()
{
    // Guards against a second click during an add, adding while lookups still run, or no add
    // function having been set.
    if (m_adding || lookupRunning() || !sepeteEkle)
        return;
    QList<AddRequest> requests;
    QList<int> lines;
    for (int i = 0; i < lineCount(); ++i) {
        const Line &line = m_lines[size_t(i)];
        if (line.state == State::Added)
            continue;
        // Found, Choice and Refused lines count as ready, but only with a chosen item and a valid
        // quantity. Added, Invalid, NotFound, Waiting and Unreached lines are skipped.
        const bool ready = (line.state == State::Found || line.state == State::Choice || line.state == State::Refused)
                           && line.chosen >= 0 && line.entry.quantityProblem.isEmpty();
        if (!ready)
            continue;
        // requests and lines are filled in the same order, so AddsDone matches each reason to its
        // line by position.
        requests << AddRequest{line.candidates.at(line.chosen), line.entry.quantity};
        lines << i;
    }
    if (requests.isEmpty()) {
        ui::messageDialog(QStringLiteral("Sepete eklenecek satır yok. Bulunan ürünün adedi geçerli olmalı; birden çok "
                                         "ürün bulunan satırlarda ürünü seçiniz."),
                          ui::Warning, ui::OkOnly, ui::Ok);
        return;
    }
    // m_adding locks the boxes and the button until AddsDone.
    m_adding = true;
    UpdateProgress();
    ShowFocusedLine();
    const QPointer<Thizlisiparis> self(this);
    // The callback is guarded by the QPointer, because the add may finish after the window has
    // closed.
    sepeteEkle(requests, [self, lines](const QStringList &reasons) {
        if (self)
            self->AddsDone(lines, reasons);
    });
}

void Thizlisiparis::AddsDone(const QList<int> &lines, const QStringList &reasons)
{
    int added = 0;
    for (int i = 0; i < lines.size(); ++i) {
        Line &line = m_lines[size_t(lines.at(i))];
        // A missing reason counts as a refusal, so a short reply never marks lines as added.
        const QString reason = i < reasons.size() ? reasons.at(i) : QStringLiteral("Sunucu cevap vermedi.");
        // An empty reason means the line went into the basket.
        if (reason.isEmpty()) {
            line.state = State::Added;
            line.note = QStringLiteral("sepete eklendi");
            // The added quantity is recorded, so later basket notes for the same stock show the
            // new total.
            sepettekiler[line.candidates.at(line.chosen).stokno] += line.entry.quantity;
            ++added;
        } else {
            line.state = State::Refused;
            line.note = QStringLiteral("eklenmedi: %1").arg(reason);
        }
        ShowLine(lines.at(i));
    }
    m_adding = false;
    UpdateProgress();
    ShowFocusedLine();
    // Every line not added was refused, so this count matches the "eklenmedi" notes.
    const int refused = int(lines.size()) - added;
    emit addFinished();
    if (refused == 0)
        ui::messageDialog(QStringLiteral("%1 satır sepete eklendi.").arg(added), ui::Information, ui::OkOnly, ui::Ok);
    else
        ui::messageDialog(QStringLiteral("%1 satır sepete eklendi, %2 satır eklenemedi; nedenleri \"Sonuç\" "
                                         "sütununda.")
                              .arg(added)
                              .arg(refused),
                          ui::Warning, ui::OkOnly, ui::Ok);
}
