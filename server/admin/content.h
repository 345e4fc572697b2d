// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What the dealers see on start and on the pages: item pictures,
// announcements, documents, the banner, the scrolling text, the expected
// client version and its setup program.
#pragma once

#include "server/admin/importer.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace server::admin {

/// A picture file's bytes as the store keeps them (JPEG): a JPEG as it is, a
/// PNG converted. Throws RowError ("RESIM") when it is no picture, too large
/// or damaged.
QByteArray pictureBytes(const QString &path);

/// Item pictures from a folder: every .jpg, .jpeg and .png named by an item's
/// code. Rejected files go into the report (line 0, the file name as column).
void importPictures(QSqlDatabase db, const QString &folder, ImportReport &report);

struct Announcement
{
    int sirano = 0;
    QString title, marker;
    qint64 pictureBytes = 0;
};
std::vector<Announcement> listAnnouncements(QSqlDatabase db);
/// Adds one at position `position` (0: at the end); returns its number.
int addAnnouncement(QSqlDatabase db, const QString &title, const QString &marker, const QString &picture, int position);
bool removeAnnouncement(QSqlDatabase db, int sirano);

struct Document
{
    int sirano = 0;
    QString description, path, name;
    qint64 size = 0;
};
std::vector<Document> listDocuments(QSqlDatabase db);
/// A file becomes a downloadable document; its kind is its extension.
int addDocument(QSqlDatabase db, const QString &file, const QString &description, const QString &sourcePath);
bool removeDocument(QSqlDatabase db, int sirano);

/// The banner (a GIF, animated or not); an empty path removes it.
void setBanner(QSqlDatabase db, const QString &gifFile);
void setScrollingText(QSqlDatabase db, const QString &html);
QString scrollingText(QSqlDatabase db);
/// The client version dealers must run; with a setup program, that file is
/// put where the web side serves it (filesDir/exe/ZelvarOtoSetup.exe) first,
/// so no client is sent to a version it cannot download.
void setExpectedVersion(QSqlDatabase db, int version);
int expectedVersion(QSqlDatabase db);
/// Copies the setup program into place under a temporary name and renames it.
void placeSetupProgram(const QString &setupFile, const QString &filesDir);

} // namespace server::admin
