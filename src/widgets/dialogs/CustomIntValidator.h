// Integer validator of the export dialogs' number fields: an entry that is not acceptable turns
// into the bottom of the range when the field is left.
#pragma once

#include <QIntValidator>

namespace studio {

class CustomIntValidator : public QIntValidator {
    Q_OBJECT
public:
    CustomIntValidator(int bottom, int top, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void setRange(int bottom, int top) override;
};

}  // namespace studio
