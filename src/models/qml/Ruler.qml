import QtQuick 2.7
import QtQuick.Controls 1.0

Rectangle {
    id: ruler
    height: 30
    color: '#232323'
    property int tickCount: 0

    function updateTicks() {
        tickCount = TimelineModel.tickInterval > 0 ? Math.ceil(width / TimelineModel.tickInterval) : 0
    }
    onWidthChanged: updateTicks()
    Component.onCompleted: updateTicks()
    Connections {
        target: TimelineModel
        function onTickIntervalChanged(stepSize) { ruler.updateTicks() }
    }

    Repeater {
        model: ruler.tickCount
        Item {
            x: index * TimelineModel.tickInterval
            width: TimelineModel.tickInterval
            height: ruler.height
            Rectangle {
                anchors.bottom: parent.bottom
                width: 1
                height: index % 3 == 0 ? 8 : 4
                color: Qt.rgba(1.0, 1.0, 1.0, 0.35)
            }
            Repeater {
                model: 4
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: (index + 1) * TimelineModel.tickInterval / 5
                    width: 1
                    height: 2
                    color: Qt.rgba(1.0, 1.0, 1.0, 0.35)
                }
            }
            Text {
                objectName: 'rulerLabel'
                property int tick: index
                visible: index % 3 == 0
                // Rounded: at a rate such as 29.97 the tick's frame count is not whole.
                text: visible ? TimelineWidget.timecode(Math.round(index * TimelineModel.referenceFrameRate / TimelineModel.tickTimeFactor)) : ''
                color: 'white'
                font.pointSize: 8
                font.family: 'Microsoft Yahei'
                x: -width / 2
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
            }
        }
    }
}
