// The texts an operator or a veskctl user reads. The Chinese texts are the
// program's own and the source language; other languages come from Qt's
// translation catalogue ("translations/vesk_<lang>.qm" beside the program).
// Protocol and stored texts (file names, keys, project.js values, the
// device's texts, the upload log) never pass through here.
#pragma once

#include <QtCore/qglobal.h> // QT_TRANSLATE_NOOP marks texts kept in tables
#include <string>

enum class UiLanguage { Chinese, English };

// "ui_lang" of config.js: "auto" (or absent, or anything else) follows the
// locale, "zh" is Chinese, "en" English.
constexpr const char *UI_LANG_AUTO = "auto";
constexpr const char *UI_LANG_CHINESE = "zh";
constexpr const char *UI_LANG_ENGLISH = "en";

// The locale as Linux programs read it: the first set one of LC_ALL,
// LC_MESSAGES and LANG. English for "en*"; Chinese for "zh*", "C", "POSIX",
// an unset locale and every language without a catalogue.
UiLanguage LanguageOfLocale(const char *pszLcAll, const char *pszLcMessages, const char *pszLang);
// The setting wins over the locale unless it is "auto".
UiLanguage ChooseUiLanguage(const std::string &strSetting, const char *pszLcAll, const char *pszLcMessages,
                            const char *pszLang);
// The same from this process's environment.
UiLanguage ChooseUiLanguage(const std::string &strSetting);

// Loads the catalogue of the language (none for Chinese) from
// strFolder + "/translations" and makes TrText and every QCoreApplication
// (when one exists, now or later through InstallUiTranslator) use it.
// false when the catalogue is missing or broken: the texts stay Chinese.
bool LoadUiLanguage(UiLanguage eLanguage, const std::string &strFolder);
// Puts the loaded catalogue into the running QCoreApplication (the control
// library translates its own few texts through it).
void InstallUiTranslator();
UiLanguage CurrentUiLanguage();

// The text in the chosen language, UTF-8. lupdate reads TrText like
// QCoreApplication::translate, so both arguments must be literals for the
// text to reach the catalogue; a text from a QT_TRANSLATE_NOOP table passes
// its variable with the same context.
std::string TrText(const char *pszContext, const char *pszSource);
