// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The documents and new-stock pages end to end: a dalmiro-server process
// whose 20,000 items are all new and which publishes a 200 MB document, the
// main window signed in to it. Measured:
// - DownloadDocument: the 200 MB document from the click's download to the
//   saved file, as throughput, and the client's peak memory growth (in KiB
//   and in the protocol's 64 KiB chunks: the document goes to the disk as it
//   comes, so the growth stays a few chunks whatever its size);
// - NewStockShowToPainted: showing "Yeni Stoklar" until its 20,000 rows are
//   loaded and the grid has painted.
//
// Run: bench_catalogue [--benchmark_...]; DALMIRO_SERVER_BIN points at the
// server (default: ../server/dalmiro-server next to this program). The
// database and the document are made in a temporary folder on each run.
#include "benchenv.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/folders.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/stream.h"
#include "remote/proxim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int kItems = 20000;
constexpr qint64 kDocumentBytes = 200'000'000;
constexpr int kDocument = 900;

bench::Environment *env = nullptr;

// Every item new, and the large document beside the demo ones.
bool prepare(const QString &path)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-prepare"));
        db.setDatabaseName(path);
        if (db.open()) {
            QByteArray document(kDocumentBytes, Qt::Uninitialized);
            QRandomGenerator generator(14);
            generator.fillRange(reinterpret_cast<quint32 *>(document.data()), document.size() / 4);
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("UPDATE stok SET yeni = 1")) && q.exec(QStringLiteral("DELETE FROM belge WHERE sirano = 900"))
                 && q.prepare(QStringLiteral("INSERT INTO belge (sirano, aciklama, dosyayol, adi, veri) VALUES (?, ?, ?, ?, ?)"));
            q.addBindValue(kDocument);
            q.addBindValue(QStringLiteral("Büyük Katalog (200 MB)"));
            q.addBindValue(QStringLiteral("D:\\B2B\\Belgeler\\Buyuk Katalog.pdf"));
            q.addBindValue(QStringLiteral("Buyuk Katalog.pdf"));
            q.addBindValue(document);
            ok = ok && q.exec();
            if (!ok)
                std::fprintf(stderr, "prepare: %s\n", qPrintable(q.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-prepare"));
    return ok;
}

void BM_DownloadDocument(benchmark::State &state)
{
    TForm1 &w = *env->window;
    os::ActionLog quiet; // no beep, and nothing is opened
    w.sPageControl1->setCurrentWidget(w.tabdosya);
    if (!bench::waitFor([&w] { return w.dosyatable->active() && w.cxGridDBTableViewdosyalar->isEnabled(); }, 30000)) {
        bench::fail(state, QStringLiteral("the documents page did not load within 30 s"));
        return;
    }
    const QString saved = os::desktopFolder() + QStringLiteral("/Buyuk Katalog.pdf");
    for (auto _ : state) {
        QFile::remove(saved);
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 before = bench::residentBytes();
        bench::resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        w.DownloadDocument(kDocument);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const qint64 growth = bench::peakResidentBytes() - before;
        if (QFileInfo(saved).size() != kDocumentBytes) {
            bench::fail(state, QStringLiteral("the document was not saved whole (%1 of %2 bytes)")
                                   .arg(QFileInfo(saved).size())
                                   .arg(kDocumentBytes));
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = kDocumentBytes / 1e6 / seconds;
        state.counters["saved_MB"] = QFileInfo(saved).size() / 1e6;
        state.counters["peak_growth_KiB"] = growth / 1024.0;
        state.counters["peak_growth_chunks"] = double(growth) / double(rpc::StreamChunkSize);
    }
    QFile::remove(saved);
}

// The same document read by a bare proxy in 1024-byte chunks: what the
// server and the protocol deliver without a window to update.
void BM_DocumentStream(benchmark::State &state)
{
    for (auto _ : state) {
        // The window's signed-in connection, as its own calls use it.
        const std::unique_ptr<rpc::Connection> clone = env->window->bagc->clone();
        rpc::Connection &con = *clone;
        QElapsedTimer timer;
        timer.start();
        con.open();
        TServerMethods1Client proxy(&con);
        qint64 size = 0;
        QString name;
        rpc::Stream *stream = proxy.BelgeIndir(kDocument, size, name);
        const double call = timer.nsecsElapsed() / 1e9;
        QByteArray buffer;
        buffer.reserve(size);
        char chunk[1024];
        qint64 got = 0;
        do {
            got = stream->read(chunk, sizeof chunk);
            buffer.append(chunk, got);
        } while (got == qint64(sizeof chunk));
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (buffer.size() != kDocumentBytes || size != kDocumentBytes) {
            bench::fail(state, QStringLiteral("the stream brought %1 of %2 bytes").arg(buffer.size()).arg(kDocumentBytes));
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = buffer.size() / 1e6 / seconds;
        state.counters["until_reply_s"] = call;
    }
}

void BM_NewStockShowToPainted(benchmark::State &state)
{
    TForm1 &w = *env->window;
    QTableView *table = w.cxGridDBTableView5->view();
    for (auto _ : state) {
        w.sPageControl1->setCurrentWidget(w.sstoklistesi);
        QCoreApplication::processEvents();
        bool loaded = false;
        auto c = QObject::connect(&w, &TForm1::pageLoadFinished,
                                  [&loaded, &w](QWidget *page) { loaded = loaded || page == w.syeniler; });
        QElapsedTimer timer;
        timer.start();
        w.sPageControl1->setCurrentWidget(w.syeniler);
        if (!bench::waitFor([&loaded] { return loaded; }, 60000)) {
            QObject::disconnect(c);
            bench::fail(state, QStringLiteral("the new items page did not load within 60 s"));
            break;
        }
        const double load = timer.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        QObject::disconnect(c);
        state.SetIterationTime(seconds);
        state.counters["load_s"] = load;
        state.counters["paint_s"] = seconds - load;
        state.counters["rows"] = w.YENILER->recordCount();
        state.counters["show_to_painted_s"] = seconds;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The document is saved on a desktop of the run's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Environment environment;
    env = &environment;
    if (!environment.start(QString(), kItems, {}, prepare)) {
        std::fprintf(stderr, "bench_catalogue: %s\n", qPrintable(environment.error));
        return 1;
    }
    bench::withMinMax(benchmark::RegisterBenchmark("DownloadDocument/200MB", BM_DownloadDocument))
        ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    bench::withMinMax(benchmark::RegisterBenchmark("DocumentStream/200MB", BM_DocumentStream))
        ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    bench::withMinMax(benchmark::RegisterBenchmark("NewStockShowToPainted/20k", BM_NewStockShowToPainted))
        ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exitCode();
}
