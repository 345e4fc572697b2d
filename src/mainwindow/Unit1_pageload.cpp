// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The background page load the list pages share.
#include "mainwindow/Unit1.h"
#include "windowkit/listload.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "remote/proxim.h"

#include <atomic>

void TForm1::LoadPage(QWidget *page, grid::GridView *view, ui::GifAnimator *gif, bool detach,
                      std::function<bool()> work, std::function<void(bool)> done)
{
    // A load still running owns the set and the grid; it shows its result soon.
    if (!view->isEnabled())
        return;
    // The disabled grid doubles as the "loading" flag read by the page handlers. It stays disabled
    // until the continuation re-enables it.
    gif->start();
    view->setEnabled(false);
    if (detach)
        view->detach();
    view->beginUpdate();
    enum Outcome { Threw, Failed, Done };
    // The outcome starts as Threw and is overwritten only when work returns. An exception leaves
    // Threw, so done is skipped. It is atomic because the worker writes it and the UI thread reads
    // it.
    auto outcome = std::make_shared<std::atomic<int>>(Threw);
    // If the form is destroyed mid-load, the continuation returns without touching the view or the
    // gif.
    const QPointer<TForm1> self(this);
    RunInBackground([work = std::move(work), outcome] {
        *outcome = work() ? Done : Failed;
    })->Await([self, page, view, gif, detach, done = std::move(done), outcome] {
        if (!self)
            return;
        if (detach)
            view->attach();
        view->endUpdate();
        view->setEnabled(true);
        gif->stop();
        if (*outcome != Threw)
            done(*outcome == Done);
        // Emitted after every load that reaches this point, including those where done was
        // skipped.
        emit self->pageLoadFinished(page);
    });
}

void TForm1::LoadListPage(QWidget *page, grid::GridView *view, ui::GifAnimator *gif, std::shared_ptr<ds::DataSet> set,
                          const QString &name, ListLoader loader, std::function<void()> after)
{
    // The worker reads a copy of the account info and a clone of the connection, never sbilgi or
    // bagc themselves.
    auto bilgi = std::make_shared<TSonucBilgisi>();
    bilgi->Kopyala(*sbilgi);
    std::shared_ptr<rpc::Connection> baglanti = bagc->clone();
    // Shared between the worker, which fills it, and done, which reads it.
    auto rows = std::make_shared<int>(0);
    LoadPage(
        page, view, gif, true, [set, bilgi, baglanti, rows, loader] { return loader(*set, *bilgi, *baglanti, *rows); },
        [this, page, name, rows, after = std::move(after)](bool ok) {
            ListLoaded(page, name, ok, *rows);
            // after runs only on success, so a failed load leaves the grid widths as they are.
            if (ok && after)
                after();
        });
}

void TForm1::ListLoaded(QWidget *page, const QString &name, bool ok, int rows)
{
    // On success the tab caption shows the count; otherwise a connection-failed message appears.
    if (ok)
        SetTabCaption(page, CountCaption(rows, name));
    else
        MessageDialog(ConnectionFailedText(), ui::Error, ui::OkOnly, ui::Ok);
}
