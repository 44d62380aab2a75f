import QtQuick 2.0
import QtQml.Models 2.1

Rectangle {
    id: trackRoot
    property alias model: clipModel.model
    property alias rootIndex: clipModel.rootIndex
    property bool isCurrentTrack: false
    property int selection: -1
    signal clipClicked(var clip, var track, int clipIndex)
    signal clipDropped(var clip)

    color: 'transparent'

    DelegateModel {
        id: clipModel
        Clip {
            height: trackRoot.height
            clipName: model.name
            clipSource: model.source
            clipDuration: model.duration
            isSelected: trackRoot.isCurrentTrack && trackRoot.selection === index
            onClicked: trackRoot.clipClicked(clip, trackRoot, index)
            onDropped: trackRoot.clipDropped(clip)
        }
    }

    Row {
        id: clipRow
        Repeater { model: clipModel }
    }

    function trimInEdge() { return TimelineModel.timeMs2Position(TimelineModel.trimIn * 1000) }
    function trimOutEdge() {
        return TimelineModel.trimOut > 0 ? TimelineModel.timeMs2Position(TimelineModel.trimOut * 1000) : trackRoot.width
    }
    // A keyframe at 0 ms counts as the first keyframe.
    function placeTrimIn() {
        trimInHandle.x = trimInEdge() - trimInHandle.width
        trimInArea.drag.maximumX = KeyframeModel.beginKeyframeTime >= 0
                ? TimelineModel.timeMs2Position(KeyframeModel.beginKeyframeTime * 1000) - trimInHandle.width
                : trimOutHandle.x - trimInHandle.width
    }
    function placeTrimOut() {
        trimOutHandle.x = trimOutEdge()
        trimOutArea.drag.minimumX = KeyframeModel.endKeyframeTime > 0
                ? TimelineModel.timeMs2Position(KeyframeModel.endKeyframeTime * 1000)
                : trimInHandle.x + trimInHandle.width
        trimOutArea.drag.maximumX = trackRoot.width
    }
    function placeBoth() { placeTrimOut(); placeTrimIn(); placeTrimOut() }
    function handleAt(px, py) {
        var handles = [trimInHandle, trimOutHandle]
        for (var i = 0; i < handles.length; ++i) {
            var h = handles[i]
            if (h.visible && px >= h.x && px < h.x + h.width && py >= h.y && py < h.y + h.height) return true
        }
        return false
    }

    Component.onCompleted: placeBoth()
    onWidthChanged: placeTrimOut()
    Connections {
        target: TimelineModel
        function onTrimInChanged() { trackRoot.placeBoth() }
        function onTrimOutChanged() { trackRoot.placeBoth() }
        function onTickTimeFactorChanged() { trackRoot.placeBoth() }
        function onTickIntervalChanged(stepSize) { trackRoot.placeBoth() }
    }
    Connections {
        target: KeyframeModel
        function onBeginKeyframeTimeChanged() { trackRoot.placeTrimIn() }
        function onEndKeyframeTimeChanged() { trackRoot.placeTrimOut() }
    }

    Rectangle {
        id: trimCover
        objectName: 'trimCover'
        // Nothing to trim without footage of some length (none open, or a still).
        visible: trackRoot.width > 0
        x: trimInHandle.x + trimInHandle.width - 2
        width: trimOutHandle.x + 2 - x
        height: trackRoot.height
        color: Qt.rgba(1.0, 0.82, 0.0, 0.1)
        border.width: 2
        border.color: '#ffd200'
        radius: 4
    }

    Rectangle {
        id: trimInHandle
        objectName: 'trimInHandle'
        visible: trackRoot.width > 0
        width: 8
        height: 48
        y: (trackRoot.height - height) / 2
        color: 'transparent'
        border.width: 3
        border.color: '#ffd200'
        radius: 2
        MouseArea {
            id: trimInArea
            anchors.fill: parent
            cursorShape: Qt.SizeHorCursor
            drag.target: trimInHandle
            drag.axis: Drag.XAxis
            drag.minimumX: -trimInHandle.width
            onReleased: {
                var value = TimelineModel.position2TimeMs(trimInHandle.x + trimInHandle.width) / 1000
                console.log("set trim in:", value)
                TimelineModel.trimIn = value
                trackRoot.placeBoth()
            }
        }
    }

    Rectangle {
        id: trimOutHandle
        objectName: 'trimOutHandle'
        visible: trackRoot.width > 0
        width: 8
        height: 48
        y: (trackRoot.height - height) / 2
        color: 'transparent'
        border.width: 3
        border.color: '#ffd200'
        radius: 2
        MouseArea {
            id: trimOutArea
            anchors.fill: parent
            cursorShape: Qt.SizeHorCursor
            drag.target: trimOutHandle
            drag.axis: Drag.XAxis
            onReleased: {
                var value = TimelineModel.position2TimeMs(trimOutHandle.x) / 1000
                console.log("set trim out: ", value)
                TimelineModel.trimOut = value
                trackRoot.placeBoth()
            }
        }
    }
}
