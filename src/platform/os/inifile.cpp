// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/os/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace os {

namespace {

// A remember-me file is a few lines; anything far larger is not ours.
constexpr qint64 maxFileSize = 1024 * 1024;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    load();
}

void IniFile::load()
{
    m_sections.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return;
    QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return; // binary rubbish: read as empty so every value takes its default
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return;

    Section *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                current = nullptr; // a broken header: ignore the keys under it
                continue;
            }
            const QString name = line.mid(1, line.size() - 2).trimmed();
            m_sections.append({name, {}});
            current = &m_sections.last();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool seen = false;
        for (auto &entry : current->entries) {
            if (sameName(entry.first, key)) {
                seen = true; // the first occurrence wins, as in the platform's reader
                break;
            }
        }
        if (!seen)
            current->entries.append({key, value});
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section)) {
        for (const auto &entry : s->entries) {
            if (sameName(entry.first, key))
                return true;
        }
    }
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *s = findSection(section)) {
        for (const auto &entry : s->entries) {
            if (sameName(entry.first, key))
                return entry.second;
        }
    }
    return defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString value = readString(section, key);
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok)
        return number != 0;
    if (sameName(value, QStringLiteral("true")))
        return true;
    if (sameName(value, QStringLiteral("false")))
        return false;
    return defaultValue;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Line breaks would split the entry on the next read.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    Section *target = nullptr;
    for (Section &s : m_sections) {
        if (sameName(s.name, section)) {
            target = &s;
            break;
        }
    }
    if (!target) {
        m_sections.append({section, {}});
        target = &m_sections.last();
    }
    bool found = false;
    for (auto &entry : target->entries) {
        if (sameName(entry.first, key)) {
            entry.second = clean;
            found = true;
            break;
        }
    }
    if (!found)
        target->entries.append({key, clean});
    return save();
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const auto &entry : s.entries)
            text += entry.first + QLatin1Char('=') + entry.second + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The remembered password is in here: only its owner may read the file.
    // The new file gets its mode before it replaces the old one, so there is
    // never a moment in which others could read it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace os
