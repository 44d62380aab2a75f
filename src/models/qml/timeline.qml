import QtQuick 2.7
import QtQml.Models 2.1
import QtQuick.Controls 2.3
import QtQuick.Window 2.2
import QtGraphicalEffects 1.0
import QtQuick.Controls.Styles 1.4
import Studio.Timeline 1.0
import "Timeline.js" as Logic

Rectangle {
    id: root
    color: '#232323'
    clip: true
    signal clipClicked()
    signal cursorDragged()
    property int currentTrack: 0

    function selectClip(track, clipIndex, trackIndex) {
        root.currentTrack = trackIndex
        TimelineWidget.selection = clipIndex
        track.selection = clipIndex
        root.clipClicked()
    }

    Row {
        leftPadding: 24
        rightPadding: 24
        Flickable {
            id: scrollView
            objectName: 'scrollView'
            width: root.width - 48
            height: root.height
            contentWidth: content.width
            contentHeight: content.height
            // The padding shows the trim-in handle at the track's start.
            clip: false
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: ScrollBar { id: hbar; policy: ScrollBar.AsNeeded }

            Item {
                id: content
                width: Math.max(tracksColumn.width, scrollView.width)
                height: Math.max(tracksColumn.height, scrollView.height)

                MouseArea {
                    anchors.fill: parent
                    onClicked: TimelineWidget.position = mouse.x
                }

                Column {
                    id: tracksColumn
                    spacing: 32

                    Item {
                        id: rulerRow
                        width: ruler.width
                        height: ruler.height
                        Ruler {
                            id: ruler
                            width: Math.max(TimelineModel.tracksAreaLength, scrollView.width)
                            MouseArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.LeftButton
                                onClicked: TimelineWidget.position = mouse.x
                            }
                        }
                        Item {
                            id: keyframeRow
                            objectName: 'keyframeRow'
                            height: ruler.height
                            Repeater {
                                model: KeyframeModel
                                delegate: Keyframe {}
                            }
                        }
                    }

                    Repeater {
                        model: DelegateModel {
                            id: trackDelegateModel
                            model: TimelineModel
                            Track {
                                id: track
                                objectName: 'track'
                                model: TimelineModel
                                rootIndex: trackDelegateModel.modelIndex(index)
                                isCurrentTrack: root.currentTrack === index
                                color: isCurrentTrack ? '#232323' : Qt.rgba(0.5, 0.5, 0, 0.3)
                                height: Logic.trackHeight(index === 1, TimelineModel.trackHeight)
                                width: TimelineModel.tracksAreaLength
                                onWidthChanged: keyframeRow.width = width
                                onClipClicked: root.selectClip(track, clipIndex, index)
                                Connections {
                                    target: TimelineModel
                                    function onTracksAreaLengthChanged() { track.width = TimelineModel.tracksAreaLength }
                                }
                            }
                        }
                    }
                }

                Item {
                    id: cursor
                    objectName: 'playhead'
                    y: 0
                    width: 11
                    height: 5 + scrollView.height
                    x: TimelineWidget.position - width / 2
                    visible: TimelineModel.tracksAreaLength > 0
                    TimelinePlayhead {
                        width: 11
                        height: 5
                    }
                    Rectangle {
                        x: 5
                        width: 1
                        height: scrollView.height
                        color: '#707070'
                    }
                    MouseArea {
                        width: 11
                        height: 5 + scrollView.height
                        acceptedButtons: Qt.LeftButton
                        cursorShape: Qt.SizeAllCursor
                        drag.target: cursor
                        drag.axis: Drag.XAxis
                        drag.minimumX: -cursor.width / 2
                        onPressed: {
                            // A keyframe or a trim handle under the playhead takes its own
                            // clicks and drags: at the trim points the playhead covers most of
                            // a handle.
                            var p = mapToItem(keyframeRow, mouse.x, mouse.y)
                            var hit = keyframeRow.childAt(p.x, p.y)
                            if (hit && hit.objectName === 'keyframeMarker') {
                                mouse.accepted = false
                                return
                            }
                            // The trim-in handle stands left of its track, outside its bounds.
                            for (var i = 0; i < tracksColumn.children.length; ++i) {
                                var track = tracksColumn.children[i]
                                if (track.objectName !== 'track') continue
                                var r = mapToItem(track, mouse.x, mouse.y)
                                if (track.handleAt(r.x, r.y)) {
                                    mouse.accepted = false
                                    return
                                }
                            }
                            TimelineWidget.draggingPlayHead = true
                        }
                        onPositionChanged: if (pressed) TimelineWidget.position = cursor.x + cursor.width / 2
                        onReleased: {
                            TimelineWidget.draggingPlayHead = false
                            root.cursorDragged()
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: TimelineWidget
        function onUpdateTimelineCursor(pos) { cursor.x = pos - cursor.width / 2 }
        function onShouldScrollTimeline(angleDelta, pixelDelta) {
            var left = pixelDelta.x !== 0 ? pixelDelta.x > 0 : angleDelta > 0
            if (left) hbar.decrease(); else hbar.increase()
        }
    }
    Connections {
        target: TimelineModel
        function onTickIntervalChanged(stepSize) { cursor.x = TimelineModel.timeMs2Position(TimelineWidget.currentTime) - cursor.width / 2 }
    }
}
