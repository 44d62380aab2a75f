// The timeline's audio waveform item: levels on a 0 to 256 scale drawn as a filled outline
// between inPoint and outPoint.
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>

namespace studio {

class TimelineWaveform : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariant levels READ levels WRITE setLevels NOTIFY propertyChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY propertyChanged)
    Q_PROPERTY(int inPoint READ inPoint WRITE setInPoint NOTIFY inPointChanged)
    Q_PROPERTY(int outPoint READ outPoint WRITE setOutPoint NOTIFY outPointChanged)
public:
    explicit TimelineWaveform(QQuickItem* parent = nullptr);

    QVariant levels() const { return levels_; }
    void setLevels(const QVariant& levels);
    QColor fillColor() const { return fillColor_; }
    void setFillColor(const QColor& color);
    int inPoint() const { return inPoint_; }
    void setInPoint(int point);
    int outPoint() const { return outPoint_; }
    void setOutPoint(int point);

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
