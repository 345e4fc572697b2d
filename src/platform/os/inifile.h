// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace os {

/// A small INI file of sections and keys, read and written as UTF-8 with keys
/// kept literally (QSettings would escape a key such as "hatırla"). Section and
/// key names match case-insensitively. A missing, unreadable or garbled file
/// reads as empty, so every read gives its default. Each write saves the whole
/// file at once (atomically), so a failed save never leaves half a file, and
/// readable by its owner only (mode 0600), since it may hold a password.
class IniFile
{
public:
    /// Reads the file at \a path (nothing when it does not exist).
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }

    /// The value, with surrounding blanks removed; \a defaultValue when missing.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    /// An integer value ("0" false, other integers true) or "true"/"false";
    /// \a defaultValue when missing or unreadable.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool contains(const QString &section, const QString &key) const;

    /// Sets the value and saves the file; false when saving failed.
    bool writeString(const QString &section, const QString &key, const QString &value);
    /// Writes "1" or "0".
    bool writeBool(const QString &section, const QString &key, bool value);

private:
    struct Section
    {
        QString name;
        QList<QPair<QString, QString>> entries;
    };

    void load();
    bool save() const;
    const Section *findSection(const QString &name) const;

    QString m_path;
    QList<Section> m_sections;
};

} // namespace os
