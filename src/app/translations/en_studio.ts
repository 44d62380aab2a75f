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
    <name>Keyframe</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Original%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VelmoraStudio</name>
    <message>
        <source>Ctrl+Shift+B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+B</source>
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
    <name>aboutStudio</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velmora Studio for ARC X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright © Velmora. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>aspectRatioDialog</name>
    <message>
        <source>Customize Aspect Ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter aspect ratio in pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>codecSettingDialog</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media Codec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Misc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter Codec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Hardware Decoder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Hardware Encoder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable CUDA accelleration on Windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Player Codec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note: Use hardware accelleration may improve your experience</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max Task Thread:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note: increase task thread on powerful PC can utilize hardware resources at the most.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>exportImage</name>
    <message>
        <source>Image Exporting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Path:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>exportInBatch</name>
    <message>
        <source>Batch Exporting Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panoramic Videos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panoramic Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitrate(MB):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Process:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gyroscope Stabilization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock Direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Bottom Watermark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suggestion: prefer 500x500, png format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination Directory:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>exportTask</name>
    <message>
        <source>Export Tasks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0/0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.0KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.00%</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>exportVideo</name>
    <message>
        <source>Video Exporting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitrate(MB):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Path:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expect Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>placeholder</name>
    <message>
        <source>Drag&amp;Drop 360 degree video/picture here
Support mp4, mp3, velp, velv</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>propertiesDialog</name>
    <message>
        <source>File Properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S.N.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitrate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::BatchExportDialog</name>
    <message>
        <source>Original Bitrate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Superb(150Mbps)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium(75Mbps)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low Quality(30Mbps)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom logo will only apply on jpeg file. Raw file won&apos;t be affected!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Logo Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (*.png *.jpg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Save Destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom video resolution can&apos;t be empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width and height should be divisble by 8!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom video bitrate can&apos;t be empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom image resolution can&apos;t be empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination directory can&apos;t be empty!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::CalibDock</name>
    <message>
        <source>Stitching Optimization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::CodecSettingDialog</name>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not support 4K hardware decoding for player.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not support 4K hardware decoding for exporter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not support 4K hardware encoding for exporter.</source>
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
    <name>studio::CustomRatioDialog</name>
    <message>
        <source>Width or height is empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width and height should be at least 100 pixels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width should be divisible by 16,
Height should be divisble by 8.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::ExportTasksList</name>
    <message>
        <source>the destination folder is read-only (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no space left on the disk (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no permission to write there (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the destination folder is gone (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Tasks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Source:&lt;/b&gt; %1&lt;br/&gt;&lt;b&gt;Resolution:&lt;/b&gt; %2&lt;br/&gt;&lt;b&gt;Bitrate:&lt;/b&gt; %3Mbps&lt;br/&gt;&lt;b&gt;Duration:&lt;/b&gt; %4&lt;br/&gt;&lt;b&gt;Start Time:&lt;/b&gt; %5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>queuing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succeed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The task is not finished yet, are you sure you want to cancel?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.0KB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::FootageListPanel</name>
    <message>
        <source>Expand or collapse panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Footages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thumbnail Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Footage</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::FootageListWidget</name>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Revel in Shell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file doesn&apos;t exist in file system!</source>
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
    <name>studio::ImageExportDialog</name>
    <message>
        <source>Select Save Destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file alreay exists, continue to overwrite?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create destination folder,
please make sure you have right to access!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Export Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File name or path can&apos;t be empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target resolution is invalid!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::ImportProgressDialog</name>
    <message>
        <source>Processing</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::KeyFrameSettingsDock</name>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete selected keyframe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timestamp:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pan Angle:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tilt Angle:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fov:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smooth Dissolve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slip-In Fade-Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fade-In Slip-Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slip-In Slip-Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fade-In Fade-Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transitions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyframes should be in the trim range and one time point can only have one keyframe!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::LogoDock</name>
    <message>
        <source>Use Bottom Logo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suggestion: use 500x500 with PNG format is better</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Logo Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (*.png *.jpg)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::PlayerCanvas</name>
    <message>
        <source>Failed to load the file since it&apos;s corrupted.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::PlayerSwitcher</name>
    <message>
        <source>Asteroid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crystal View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fisheye</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perspective</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equirectangular</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fov:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>distance:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pano Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch Projection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen capture doesn&apos;t support images, bullet time videos and non panoramic videos</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::PlayerToolBar</name>
    <message>
        <source>Ratio 1:1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ratio 4:3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ratio 9:16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ratio 16:9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ratio 2.35:1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as key frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trim left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trim begin position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play or pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trim end position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trim right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Ratio...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::PropertiesDialog</name>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::RunnableExporter</name>
    <message>
        <source>Failed to save!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported projection layout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed to create blender</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to read raw image!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is exported already or extra metadata is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to stitch!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::StitchingDock</name>
    <message>
        <source>Horizontal VR180 3D(LR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal VR180 3D(RL)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical VR180 3D(LR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical VR180 3D(RL)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VR360 3D(LR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VR360 3D(RL)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stabilization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Steadylock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable stabilization can improve 
visual quality for videos and images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Directional Stabilization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stitching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waterproof Case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diving Shell(Under water)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diving Shell(Above water)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Projection Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use steadylock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic horizontal correction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use gyroscopic stabilization</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::StitchingPreferencePanel</name>
    <message>
        <source>Collapse or expand</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logo Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::TimelinePanel</name>
    <message>
        <source>Composition</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::TimelineTracksModel</name>
    <message>
        <source>Video Track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio Track</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::TimelineZoomer</name>
    <message>
        <source>Zoom out timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in timeline</source>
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
    <message>
        <source>The file doesn&apos;t exist in file system!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media Files (*.velv *.mp4 *.velp *.jpg *.dng *.velprj)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is deleted or moved!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 footage(s) imported, %2 footage(s) ignored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading files...(1/%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid project file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detected temporary project file.
Do you want to restore?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading file...(%1/%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid projects or media files are ignored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no lens data and is shown unstitched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No active project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 file(s) failed to open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save project for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The changes you made hasn&apos;t been saved.
Do you want to save your changes?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t connect to server, please check network configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection timeout, please check your network configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown network error, please try again in later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No updates available right now!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You must restart Velmora Studio to switch to the new language.
Do you want to restart now?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key frames should not locate at the same time point!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key frames should be located in the trim range!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No keyframe has been selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transition can&apos;t be cloned!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key frames should be pasted in the range of trimmers!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the key frame you want to delete!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transition can&apos;t be deleted manually!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No keyframes need to be cleared!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure to clear all keyframes?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trimmer range should contain all keyframes!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start trimmer should be larger than end trimmer!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (*.jpg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen shot saved successfully</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save screen shot!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibrating the lenses...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lens calibration failed, the offset is unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No active footage choosed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No active footage choosed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This file doesn&apos;t support screen capture
 as its aspect ratio doesn&apos;t equal 2:1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This file can&apos;t be exported as it doesn&apos;t contain extra metadata!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The task already exists! Do you want to export again?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The files you selected can&apos;t be exported and they will be ignored!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some files can&apos;t be exported and they will be ignored!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The project has incomplete running task.
Do you want to abort?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>studio::VideoExportSettings</name>
    <message>
        <source>Select Save Destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file alreay exists, continue to overwrite?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create destination folder,
please make sure you have right to access!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Export Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Superb(150Mbps)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium(75Mbps)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low Quality(30Mbps)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File name or path can&apos;t be empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width and height should be divisble by 8!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom bitrate shouldn&apos;t be empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export resolution is invalid!</source>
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
<context>
    <name>updateNote</name>
    <message>
        <source>Updates Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check updates on startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latest Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Release Notes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
