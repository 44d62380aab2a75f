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

// %g with six significant digits, whatever the locale.
QString floatText(float value);

}  // namespace projectfile
}  // namespace studio
