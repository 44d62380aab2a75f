// The timeline's audio waveform item: levels on a 0 to 256 scale drawn as a filled outline
// between inPoint and outPoint.
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>

namespace studio {

class TimelineWaveform : public QQuickPaintedItem {
    Q_OBJECT
    // Member properties: a write emits only when the value changes.
    Q_PROPERTY(QVariant levels MEMBER levels_ NOTIFY propertyChanged)
    Q_PROPERTY(QColor fillColor MEMBER fillColor_ NOTIFY propertyChanged)
    Q_PROPERTY(int inPoint MEMBER inPoint_ NOTIFY inPointChanged)
    Q_PROPERTY(int outPoint MEMBER outPoint_ NOTIFY outPointChanged)
public:
    explicit TimelineWaveform(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

signals:
    void propertyChanged();
    void inPointChanged();
    void outPointChanged();

private:
    QVariant levels_;
    QColor fillColor_;
    int inPoint_ = 0;
    int outPoint_ = 0;
};

}  // namespace studio
