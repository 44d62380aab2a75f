// Validator of the export dialogs' output-folder fields: an absolute path of "/"-separated names;
// an entry that does not pass falls back to the default folder.
#pragma once

#include <QRegularExpressionValidator>
#include <QString>

namespace studio {

class FilePathValidator : public QRegularExpressionValidator {
    Q_OBJECT
public:
    FilePathValidator(const QString& defaultText, QObject* parent);

    void fixup(QString& input) const override;

private:
    QString defaultText_;
};

}  // namespace studio
