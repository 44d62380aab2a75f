/*
 * Leaves the judging of typed text to Qt's integer validator, and answers a fix-up request by
 * replacing the whole text with the current bottom.
 */
#include "widgets/dialogs/CustomIntValidator.h"

namespace studio {

CustomIntValidator::CustomIntValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}

QValidator::State CustomIntValidator::validate(QString& input, int& pos) const {
    return QIntValidator::validate(input, pos);
}

void CustomIntValidator::fixup(QString& input) const { input = QString::number(bottom()); }

void CustomIntValidator::setRange(int bottom, int top) { QIntValidator::setRange(bottom, top); }

}  // namespace studio
