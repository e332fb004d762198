/*
 * Picks the interface language and holds the one loaded English catalogue in a function-local
 * static. ChooseUiLanguage uses an explicit setting first and falls back to the locale variables.
 * LoadUiLanguage replaces the catalogue and installs it when a QCoreApplication exists, and
 * InstallUiTranslator installs it again for an application created later. TrText asks the
 * catalogue directly, so it works with or without an application, and falls back to the source
 * text.
 */
#include "app/ui_text.h"

#include "app/debug_trace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QTranslator>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

struct LoadedCatalogue {
    std::unique_ptr<QTranslator> pTranslator;
    // Chinese is the state with no catalogue, in which the source texts are used as they are.
    UiLanguage eLanguage = UiLanguage::Chinese;
};

// Loaded once at start, before any other thread runs; read-only afterwards.
LoadedCatalogue &Catalogue()
{
    static LoadedCatalogue s_catalogue;
    return s_catalogue;
}

const char *FirstSet(const char *pszLcAll, const char *pszLcMessages, const char *pszLang)
{
    // POSIX precedence: LC_ALL over LC_MESSAGES over LANG, where unset and empty both count as
    // absent.
    for (const char *psz : {pszLcAll, pszLcMessages, pszLang})
        if (psz != nullptr && *psz != '\0')
            return psz;
    return "";
}

} // namespace

UiLanguage LanguageOfLocale(const char *pszLcAll, const char *pszLcMessages, const char *pszLang)
{
    const char *pszLocale = FirstSet(pszLcAll, pszLcMessages, pszLang);
    // "en", "en_US.UTF-8", "en_GB@euro"; not "eo" or "english-ish" guesses.
    const bool bEnglish = strncmp(pszLocale, "en", 2) == 0 &&
                          (pszLocale[2] == '\0' || pszLocale[2] == '_' || pszLocale[2] == '.' || pszLocale[2] == '@');
    // Example: "en_US.UTF-8" has '_' after "en" and gives English, while "eo", "C" or an empty
    // locale give Chinese.
    return bEnglish ? UiLanguage::English : UiLanguage::Chinese;
}

UiLanguage ChooseUiLanguage(const std::string &strSetting, const char *pszLcAll, const char *pszLcMessages,
                            const char *pszLang)
{
    if (strSetting == UI_LANG_ENGLISH)
        return UiLanguage::English;
    if (strSetting == UI_LANG_CHINESE)
        return UiLanguage::Chinese;
    // Any other setting, the empty one included, defers to the locale.
    return LanguageOfLocale(pszLcAll, pszLcMessages, pszLang);
}

UiLanguage ChooseUiLanguage(const std::string &strSetting)
{
    return ChooseUiLanguage(strSetting, getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG"));
}

bool LoadUiLanguage(UiLanguage eLanguage, const std::string &strFolder)
{
    LoadedCatalogue &catalogue = Catalogue();
    // The old translator is taken out of the application before it is freed, so Qt keeps no
    // pointer to a deleted object.
    if (catalogue.pTranslator && QCoreApplication::instance() != nullptr)
        QCoreApplication::removeTranslator(catalogue.pTranslator.get());
    catalogue.pTranslator.reset();
    // Reset first, so a failed load below leaves Chinese rather than the previous language.
    catalogue.eLanguage = UiLanguage::Chinese;
    if (eLanguage == UiLanguage::Chinese)
        return true;
    auto pTranslator = std::make_unique<QTranslator>();
    const QString strDir = QString::fromStdString(strFolder + "/translations");
    // A file that loads but holds no entries is treated like a missing one.
    if (!pTranslator->load(QStringLiteral("vesk_en"), strDir) || pTranslator->isEmpty()) {
        DebugTrace("no English catalogue in %s: the texts stay Chinese\n", strDir.toUtf8().constData());
        return false;
    }
    catalogue.pTranslator = std::move(pTranslator);
    catalogue.eLanguage = eLanguage;
    InstallUiTranslator();
    return true;
}

void InstallUiTranslator()
{
    if (Catalogue().pTranslator && QCoreApplication::instance() != nullptr)
        QCoreApplication::installTranslator(Catalogue().pTranslator.get());
}

UiLanguage CurrentUiLanguage()
{
    return Catalogue().eLanguage;
}

std::string TrText(const char *pszContext, const char *pszSource)
{
    // A null source gives an empty string.
    if (pszSource == nullptr)
        return std::string();
    // Without a QCoreApplication (veskctl) the catalogue is asked directly.
    if (const QTranslator *pTranslator = Catalogue().pTranslator.get()) {
        const QString strText = pTranslator->translate(pszContext, pszSource);
        // An empty translation means the catalogue has no entry for this text, so the source text
        // is returned.
        if (!strText.isEmpty())
            return strText.toStdString();
    }
    return pszSource;
}
