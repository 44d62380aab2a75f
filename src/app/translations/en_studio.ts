<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CustomTableViewDelegate</name>
    <message>
        <source>Open in folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VelmoraStudioClass</name>
    <message>
        <source>Batch Export...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch Exporting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch exporting for all selected footages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit(&amp;Q)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit this program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export(&amp;B)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>start to export clips including in the timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Official Website...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>go to our official website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Velmora Studio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open directory containing log files and crash dumps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Status Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show status bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>play or pause player</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loop Playback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check to loop playback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Properties...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inspect file properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Shift+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stitching Panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeline Panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Footages Panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Updates...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open(&amp;O)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open media files or project files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save(&amp;S)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save changes in project file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close current working project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No active project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Keyframe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy selected keyframe in timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste Keyframe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste keyframe right at the playhead</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Keyframe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete selected keyframe from timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Keyframe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add keyframe right at the playhead</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to Trim Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to the beginning of trim range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to Trim End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to the end of trim range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as Trim Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as the beginning of trim range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+[</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as Trim End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as the end of trim range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Take snapshot to save as file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording Tutorial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Learn more about how to record creative content with Studio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clear all keyframes and transitions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Languages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velmora Studio for ARC X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files and projects</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::CustomMessageBox</name>
    <message>
        <source>NoButton</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes to All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No to All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RestoreDefaults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::ExportTasksList</name>
    <message>
        <source>Export Tasks</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::GLTestWidget</name>
    <message>
        <source>This program requires OpenGL version 3.3
with the framebuffer object extension.
Please upgrade your graphic card driver!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::VelmoraStudio</name>
    <message>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export footages</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::VolumeControl</name>
    <message>
        <source>volume</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::util::PathResolver</name>
    <message>
        <source>_screenshot</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
