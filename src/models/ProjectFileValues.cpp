/*
 * Reads attribute values by type through one helper, which tells an absent attribute from an
 * unreadable one and reports the latter to the current fault counter. Counters form a stack per
 * thread: constructing one makes it current and destroying it brings back the one before, so they
 * have to end in reverse order on the thread that made them. Two further functions clean attribute
 * strings and format floats.
 */
#include "models/ProjectFileValues.h"

#include <QDomElement>
#include <cfloat>
#include <cmath>

#include "llog/llog.h"

namespace studio {
namespace projectfile {

namespace {

thread_local ValueFaults* currentFaults = nullptr;

template <typename T, typename Parse>
bool readWith(const QDomElement& element, const QString& name, T& value, Parse parse) {
    if (!element.hasAttribute(name)) return false;
    bool ok = false;
    const T parsed = parse(element.attribute(name), &ok);
    if (ok) {
        value = parsed;
    } else {
        LLOG(WARNING) << "Unreadable number in attribute " << name.toStdString() << " of element "
                      << element.tagName().toStdString() << ", read as 0";
        value = T(0);
        ValueFaults::note();
    }
    // True means present, not readable: the text abc for an integer gives 0, one fault and true.
    return true;
}

}  // namespace

bool read(const QDomElement& element, const QString& name, int32_t& value) {
    return readWith(element, name, value, [](const QString& text, bool* ok) { return int32_t(text.toInt(ok)); });
}

bool read(const QDomElement& element, const QString& name, uint32_t& value) {
    return readWith(element, name, value, [](const QString& text, bool* ok) {
        // toUInt takes "-1" as a huge number on some versions: no sign is a number here.
        if (text.trimmed().startsWith('-')) {
            *ok = false;
            return 0u;
        }
        return uint32_t(text.toUInt(ok));
    });
}

bool read(const QDomElement& element, const QString& name, int64_t& value) {
    return readWith(element, name, value, [](const QString& text, bool* ok) { return int64_t(text.toLongLong(ok)); });
}

bool read(const QDomElement& element, const QString& name, float& value) {
    return readWith(element, name, value, [](const QString& text, bool* ok) {
        const double number = text.toDouble(ok);
        if (*ok && (!std::isfinite(number) || std::fabs(number) > double(FLT_MAX))) *ok = false;
        return *ok ? float(number) : 0.0f;
    });
}

bool read(const QDomElement& element, const QString& name, bool& value) {
    // Starts from the present value, so an absent attribute writes the same value back. The text
    // true is no integer and gives false with one fault.
    int32_t number = value ? 1 : 0;
    const bool present = read(element, name, number);
    value = number != 0;
    return present;
}

QString text(const QDomElement& element, const QString& name) {
    const QString raw = element.attribute(name);
    QString kept;
    kept.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const ushort c = raw[i].unicode();
        // Surrogates pass only as a pair, the inner ++i stepping over the second half; a lone one
        // fails both branches and is dropped.
        if (QChar::isHighSurrogate(c) && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
            kept += raw[i];
            kept += raw[++i];
        } else if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD)) {
            kept += raw[i];
        }
    }
    if (kept.size() != raw.size()) {
        LLOG(WARNING) << "Dropped characters XML cannot hold from attribute " << name.toStdString() << " of element "
                      << element.tagName().toStdString();
    }
    return kept;
}

QString floatText(float value) { return QString::number(double(value), 'g', 6); }

ValueFaults::ValueFaults() : outer_(currentFaults) { currentFaults = this; }

ValueFaults::~ValueFaults() { currentFaults = outer_; }

void ValueFaults::note() {
    // Faults count for the innermost counter alone; an outer one is not told of them when the
    // inner one ends.
    if (currentFaults) ++currentFaults->count_;
}

}  // namespace projectfile
}  // namespace studio
