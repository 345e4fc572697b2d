// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Paints the client's built-in pictures and writes them, with their .qrc, into
// a resources folder:  dalmiro-picturegen --out src/resources
#include "painters.h"
#include "server/demo/gif.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTextStream>

namespace {

struct Output
{
    QDir dir;
    QStringList files;
    bool ok = true;

    void png(const QString &name, const QImage &img)
    {
        const QString file = name + QStringLiteral(".png");
        if (!img.save(dir.filePath(file), "PNG")) {
            QTextStream(stderr) << "cannot write " << file << '\n';
            ok = false;
        }
        files << file;
    }

    void gif(const QString &name, const QList<QImage> &images, const QList<int> &delays)
    {
        const QString file = name + QStringLiteral(".gif");
        QList<server::GifFrame> frames;
        for (int i = 0; i < images.size(); ++i)
            frames.append({images[i], delays.value(i, delays.value(0, 10))});
        const QByteArray data = server::encodeGif(frames);
        QFile out(dir.filePath(file));
        if (data.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) {
            QTextStream(stderr) << "cannot write " << file << ": "
                                << (data.isEmpty() ? QStringLiteral("no frames") : out.errorString()) << '\n';
            ok = false;
        }
        out.close();
        // Read it back: a broken encoder must not reach the resources.
        QImageReader reader(dir.filePath(file), "gif");
        int count = 0;
        QImage frame;
        while (reader.read(&frame))
            ++count;
        if (count != images.size()) {
            QTextStream(stderr) << file << ": decoded " << count << " of " << images.size() << " frames\n";
            ok = false;
        }
        files << file;
    }
};

// Every picture on a light and on a dark strip, small ones enlarged three
// times, so one look shows them all.
void writeSheet(const QDir &dir, const QStringList &files, const QString &path)
{
    QImage sheet(1300, 1500, QImage::Format_ARGB32);
    sheet.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&sheet);
    p.fillRect(QRect(650, 0, 650, 1500), brand::slate);
    int x = 10, y = 10, rowH = 0;
    for (const QString &f : files) {
        QImage img(dir.filePath(f));
        if (img.width() <= 48)
            img = img.scaled(img.size() * 3);
        if (x + img.width() > 640) {
            x = 10;
            y += rowH + 10;
            rowH = 0;
        }
        p.drawImage(x, y, img);
        p.drawImage(x + 650, y, img);
        x += img.width() + 10;
        rowH = qMax(rowH, img.height());
    }
    sheet.save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Resources folder."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("sheet"), QStringLiteral("Also write a contact sheet for review."),
                      QStringLiteral("png")});
    parser.process(app);
    const QString root = parser.value(QStringLiteral("out"));
    if (root.isEmpty()) {
        parser.showHelp(1);
    }
    QDir rootDir(root);
    if (!rootDir.mkpath(QStringLiteral("pictures"))) {
        QTextStream(stderr) << "cannot create " << root << "/pictures\n";
        return 1;
    }
    Output out;
    out.dir = QDir(rootDir.filePath(QStringLiteral("pictures")));

    for (int d = 0; d <= 5; ++d) {
        out.png(QStringLiteral("status-%1").arg(d), statusPicture(d, 24));
        out.png(QStringLiteral("legend-%1").arg(d), legendPicture(d, 24));
    }
    for (int k = 0; k <= 6; ++k)
        out.png(QStringLiteral("document-%1").arg(k), documentPicture(k, 32));
    for (const char *tab : {"stock", "basket", "orders", "statement", "new", "campaign", "announcements",
                            "balances", "pos", "files"})
        out.png(QStringLiteral("tab-") + QLatin1String(tab), tabPicture(QLatin1String(tab), 32));
    for (const char *board : {"customers", "new", "approved", "seen", "partial", "prepared", "dispatched"})
        out.png(QStringLiteral("board-") + QLatin1String(board), boardPicture(QLatin1String(board), 40));
    out.png(QStringLiteral("flag"), flagPicture(20));
    out.png(QStringLiteral("camera"), cameraPicture(24));
    out.png(QStringLiteral("magnifier"), magnifierPicture(20));
    out.png(QStringLiteral("search"), magnifierPicture(24));
    out.png(QStringLiteral("clear"), clearPicture(24));
    out.png(QStringLiteral("arrow-left"), arrowPicture(true, 24));
    out.png(QStringLiteral("arrow-right"), arrowPicture(false, 24));
    out.png(QStringLiteral("close"), closePicture(16));
    out.png(QStringLiteral("download"), downloadPicture(24));
    out.png(QStringLiteral("menu-button"), menuButtonPicture(48));
    out.png(QStringLiteral("no-picture"), noPicture(240, 180));
    out.png(QStringLiteral("logo"), logoPicture(288, 80, false));
    out.png(QStringLiteral("logo-dark"), logoPicture(288, 80, true));
    out.png(QStringLiteral("signin-background"), signInBackground(350, 540));
    out.png(QStringLiteral("app-icon"), appIcon(64));
    out.png(QStringLiteral("chevron-up"), chevronPicture(true, 9, 5));
    out.png(QStringLiteral("chevron-down"), chevronPicture(false, 9, 5));
    out.gif(QStringLiteral("spinner"), spinnerFrames(28, 12), {8});
    QList<int> delays;
    const QList<QImage> banner = bannerFrames(409, 90, &delays);
    out.gif(QStringLiteral("banner"), banner, delays);

    if (parser.isSet(QStringLiteral("sheet")))
        writeSheet(out.dir, out.files, parser.value(QStringLiteral("sheet")));

    QFile qrc(rootDir.filePath(QStringLiteral("pictures.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream(stderr) << "cannot write pictures.qrc\n";
        return 1;
    }
    QTextStream qs(&qrc);
    qs << "<!DOCTYPE RCC>\n<!-- Written by dalmiro-picturegen; do not edit. -->\n<RCC version=\"1.0\">\n"
       << "  <qresource prefix=\"/\">\n";
    for (const QString &f : std::as_const(out.files))
        qs << "    <file>pictures/" << f << "</file>\n";
    qs << "  </qresource>\n</RCC>\n";
    return out.ok ? 0 : 1;
}
