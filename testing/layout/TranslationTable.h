#pragma once
//------------------------------------------------------------------------------
//  The messages of a Qt translation source (.ts): which source texts have a
//  translation that differs from them. A text shown in the translated program
//  that is still such a source text was not translated.
//------------------------------------------------------------------------------
#include <QHash>
#include <QString>
#include <QStringList>

namespace vel_testing {

class TranslationTable {
public:
    /// reads a .ts file; false with a reason when it cannot be read
    bool load(const QString& tsPath, QString* error = nullptr);
    /// the number of messages read
    int size() const { return this->translations.size(); }
    /// the translation of a source text (the first context that has it), empty when none
    QString translationOf(const QString& source) const { return this->translations.value(source); }
    /// the shown texts that are source texts whose translation differs from them
    QStringList untranslated(const QStringList& shown) const;

private:
    QHash<QString, QString> translations;
};

}  // namespace vel_testing
