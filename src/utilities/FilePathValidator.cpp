/*
 * Accepts one or more names, each led by a slash, so "/" alone or a trailing slash does not pass,
 * and fixup() then puts in the default text.
 */
#include "utilities/FilePathValidator.h"

#include <QRegularExpression>

namespace studio {

FilePathValidator::FilePathValidator(const QString& defaultText, QObject* parent)
    : QRegularExpressionValidator(parent), defaultText_(defaultText) {
    setRegularExpression(QRegularExpression("(/[\\w\\-. ]+)+", QRegularExpression::UseUnicodePropertiesOption));
}

void FilePathValidator::fixup(QString& input) const { input = defaultText_; }

}  // namespace studio
