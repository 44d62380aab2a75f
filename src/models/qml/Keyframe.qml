import QtQuick 2.7
import QtQml.Models 2.1
import QtQuick.Controls 2.3

Item {
    id: marker
    objectName: 'keyframeMarker'
    property string keyName: model.name
    property bool isKeyframe: model.type === 0
    property real inTime: model.inTime
    property real outTime: model.outTime
    property color normalColor: Qt.rgba(1.0, 0.82, 0.0, 1.0)
    property color selectedColor: Qt.rgba(1.0, 0.5, 0.5, 1.0)
    property color markerColor: KeyframeModel.selectedKeyframe === keyName ? selectedColor : normalColor
    property real pinnedX: 0

    function place() {
        if (isKeyframe) {
            pinnedX = TimelineModel.timeMs2Position(inTime) - 4
            width = 8
        } else {
            pinnedX = TimelineModel.timeMs2Position(inTime) + 4
            width = Math.max(0, TimelineModel.timeMs2Position(outTime) - TimelineModel.timeMs2Position(inTime) - 8)
        }
        x = pinnedX
    }

    height: isKeyframe ? 8 : 4
    // The selected keyframe, the one just dragged too, shows above a neighbour it nearly meets.
    z: KeyframeModel.selectedKeyframe === keyName ? 1 : 0
    y: 45 - height / 2
    Component.onCompleted: place()
    onInTimeChanged: place()
    onOutTimeChanged: place()
    // Only the model places the marker.
    onXChanged: if (x !== pinnedX) x = pinnedX

    Connections {
        target: TimelineModel
        function onTickIntervalChanged(stepSize) { marker.place() }
        function onTickTimeFactorChanged() { marker.place() }
    }
    Connections {
        target: KeyframeModel
        function onSelectedKeyframeChanged(name) { marker.markerColor = (name === marker.keyName ? marker.selectedColor : marker.normalColor) }
    }

    Rectangle {
        anchors.fill: parent
        radius: marker.isKeyframe ? 4 : 0
        color: marker.markerColor
    }

    ToolTip {
        id: timeTip
        x: 0
        y: -height - 4
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        property bool moved: false
        property real target: 0

        // Where the keyframe lands: on a frame time, kept a marker's width and a gap from each
        // neighbour's marker so that both stay in sight and within reach of the mouse. Clamped as
        // a time: a pixel stands for many milliseconds.
        function landing(mouseX) {
            var wanted = Math.max(0, TimelineModel.position2TimeMs(marker.x + mouseX))
            var room = TimelineModel.position2TimeMs(marker.width + 2)
            return KeyframeModel.dragLandingTime(marker.keyName, wanted, room)
        }

        onPressed: {
            moved = false
            if (mouse.button === Qt.RightButton && marker.isKeyframe) {
                contextMenu.popup()
            } else if (mouse.button === Qt.LeftButton && !marker.isKeyframe) {
                KeyframeModel.selectedKeyframe = marker.keyName
            }
        }
        onPositionChanged: {
            if (!marker.isKeyframe || !(pressedButtons & Qt.LeftButton)) return
            moved = true
            target = landing(mouse.x)
            // The dot, and the tip with it, shows where the keyframe will land.
            marker.pinnedX = TimelineModel.timeMs2Position(target) - 4
            marker.x = marker.pinnedX
            timeTip.text = "Time: %1 ".arg((target / 1000).toFixed(1))
            timeTip.visible = true
        }
        onCanceled: {
            timeTip.visible = false
            marker.place()
        }
        onReleased: {
            if (!marker.isKeyframe || mouse.button !== Qt.LeftButton) return
            var name = marker.keyName
            if (moved) {
                timeTip.visible = false
                var time = target
                // The move rebuilds every marker, this one too: leave its handler first.
                Qt.callLater(function() { KeyframeModel.onKeyframeDraged(name, time) })
            } else {
                KeyframeModel.selectedKeyframe = name
            }
        }
    }

    Menu {
        id: contextMenu
        objectName: 'keyframeMenu'
        background: Rectangle { implicitWidth: 80; color: '#232323' }
        MenuItem {
            objectName: 'copyItem'
            text: qsTr("Copy")
            height: 25
            font.pointSize: 8
            font.family: 'Microsoft Yahei'
            contentItem: Text { text: parent.text; font: parent.font; color: '#EBEBEB'; verticalAlignment: Text.AlignVCenter }
            background: Rectangle { color: '#232323' }
            onTriggered: KeyframeModel.copyKeyframe(marker.keyName)
        }
        MenuItem {
            objectName: 'deleteItem'
            text: qsTr("Delete")
            height: 25
            font.pointSize: 8
            font.family: 'Microsoft Yahei'
            contentItem: Text { text: parent.text; font: parent.font; color: '#EBEBEB'; verticalAlignment: Text.AlignVCenter }
            background: Rectangle { color: '#232323' }
            onTriggered: {
                var name = marker.keyName
                Qt.callLater(function() { KeyframeModel.removeKeyframe(name) })
            }
        }
    }
}
