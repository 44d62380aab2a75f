// Reading and writing the attribute values of the project file. A present attribute whose text
// does not parse as its type (letters, "nan", "inf", values beyond the type) reads as 0 and is
// logged once; an absent one leaves the value as it was.
#pragma once

#include <QString>
#include <cstdint>

class QDomElement;

namespace studio {
namespace projectfile {

bool read(const QDomElement& element, const QString& name, int32_t& value);
bool read(const QDomElement& element, const QString& name, uint32_t& value);
bool read(const QDomElement& element, const QString& name, int64_t& value);
bool read(const QDomElement& element, const QString& name, float& value);
// An integer; anything but 0 is true.
bool read(const QDomElement& element, const QString& name, bool& value);

// The attribute's text without the characters XML cannot carry (control characters other than
// tab and line breaks, lone surrogates, U+FFFE and U+FFFF), which the reader lets through from
// character references but a written file could not hold; dropping them is logged once.
QString text(const QDomElement& element, const QString& name);

// %g with six significant digits, whatever the locale.
QString floatText(float value);

// Counts, while it lives, the values of the calling thread's reads that were unreadable or out of
// range and so replaced: the reader of a whole file learns that the file was damaged.
class ValueFaults {
public:
    ValueFaults();
    ~ValueFaults();
    ValueFaults(const ValueFaults&) = delete;
    ValueFaults& operator=(const ValueFaults&) = delete;

    int count() const { return count_; }
    // One more replaced value for the innermost counter of this thread, if any.
    static void note();

private:
    int count_ = 0;
    ValueFaults* outer_;
};

}  // namespace projectfile
}  // namespace studio
