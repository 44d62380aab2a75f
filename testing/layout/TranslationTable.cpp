/*
 * Collects source and translation pairs from an XML file into a hash, then holds a list of shown
 * texts against them. The loader walks the document as a stream and pairs each translation with
 * the source read before it. The check compares both sides in the form a reader sees, without
 * mnemonic marks.
 */
#include "TranslationTable.h"

#include <QFile>
#include <QXmlStreamReader>

namespace vel_testing {

namespace {

// What a reader sees of a caption: the mnemonic marks are not drawn.
QString withoutMnemonic(QString text) {
    // A doubled ampersand is a drawn one, so it is parked as \x01 while the single marks go: "Save
    // && &Quit" becomes "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

}  // namespace

bool TranslationTable::load(const QString& tsPath, QString* error) {
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = tsPath + ": " + file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("source")) {
            // Kept across loop turns, because the translation element arrives as a later start
            // element.
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            // The first non-empty translation of a source wins, and an empty one leaves room for a
            // later context. Sources without a translation are therefore not counted by size().
            if (!source.isEmpty() && !translation.isEmpty() && !this->translations.contains(source))
                this->translations.insert(source, translation);
        }
    }
    // Pairs inserted before the error stay in the table.
    if (xml.hasError()) {
        if (error) *error = tsPath + ": " + xml.errorString();
        return false;
    }
    return true;
}

QStringList TranslationTable::untranslated(const QStringList& shown) const {
    QHash<QString, QString> byShownForm;
    for (auto it = this->translations.begin(); it != this->translations.end(); ++it) {
        // A pair that differs in its mnemonic marks alone looks the same on screen and must not be
        // flagged.
        if (withoutMnemonic(it.key()) != withoutMnemonic(it.value()))
            byShownForm.insert(withoutMnemonic(it.key()), it.value());
    }
    QStringList out;
    for (const QString& text : shown) {
        const QString form = withoutMnemonic(text);
        // Repeats are dropped by exact text, so "&Open" and "Open" can both be listed.
        if (byShownForm.contains(form) && !out.contains(text)) out << text;
    }
    return out;
}

}  // namespace vel_testing
