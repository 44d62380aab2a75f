import QtQuick 2.7
import QtQml.Models 2.2
import QtQuick.Controls 2.3

Rectangle {
    id: clipRoot
    property string clipName: ''
    property string clipSource: ''
    property real clipDuration: 0
    property bool isSelected: false
    signal clicked(var clip)
    signal dropped(var clip)

    width: clipDuration * TimelineModel.tickInterval * TimelineModel.tickTimeFactor
    z: isSelected ? 1 : 0
    color: Qt.rgba(1.0, 0.82, 0.0, 0.05)
    border.width: 2
    border.color: Qt.rgba(1.0, 0.82, 0.0, 0.2)
    radius: 4

    Connections {
        target: TimelineModel
        function onTickTimeFactorChanged() { clipRoot.width = clipRoot.clipDuration * TimelineModel.tickInterval * TimelineModel.tickTimeFactor }
        function onTickIntervalChanged(stepSize) { clipRoot.width = clipRoot.clipDuration * TimelineModel.tickInterval * TimelineModel.tickTimeFactor }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        drag.target: clipRoot
        drag.axis: Drag.XAxis
        property real startX: 0
        onPressed: {
            startX = clipRoot.x
            clipRoot.clicked(clipRoot)
        }
        onPositionChanged: if (drag.active) clipRoot.opacity = 0.8
        onReleased: {
            clipRoot.opacity = 1
            // A drop changes nothing in the model.
            if (clipRoot.x !== startX) clipRoot.dropped(clipRoot)
            clipRoot.x = startX
        }
        onDoubleClicked: TimelineWidget.position = clipRoot.x
    }
}
