// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

class QApplication;

// What every run of the client sets up around the application object.
namespace core {

/// Before the application object exists: process-wide settings that must be
/// in place first (the web engine's sandbox cannot run as root).
void prepareProcess();

/// After the application object exists: names, font mapping for the families
/// the windows ask for, Qt's own Turkish texts, the desktop handlers the os
/// layer needs, and the built-in "oskel" style (a failure is reported and
/// start-up goes on).
void setupApplication(QApplication &app);

/// Installs Qt's own Turkish translations (qtbase_tr, as Debian's
/// qt6-translations-l10n ships them), so the standard dialogs and context
/// menus ("Kaydet", "İptal", "Kopyala") speak the user's language. False when
/// they are not installed; the texts then stay English.
bool loadQtTranslations();

} // namespace core
