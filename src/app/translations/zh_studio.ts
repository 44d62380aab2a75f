<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
        <translation>批量导出...</translation>
    </message>
    <message>
        <source>Batch Exporting</source>
        <translation>批量导出</translation>
    </message>
    <message>
        <source>Batch exporting for all selected footages</source>
        <translation>批量导出所有选中的素材</translation>
    </message>
    <message>
        <source>Quit(&amp;Q)</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>Quit this program</source>
        <translation>退出本程序</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export(&amp;B)...</source>
        <translation>导出(&amp;B)...</translation>
    </message>
    <message>
        <source>start to export clips including in the timeline</source>
        <translation>开始导出时间线中的片段</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Official Website...</source>
        <translation>官方网站...</translation>
    </message>
    <message>
        <source>go to our official website</source>
        <translation>访问我们的官方网站</translation>
    </message>
    <message>
        <source>About Velmora Studio</source>
        <translation>关于 Velmora Studio</translation>
    </message>
    <message>
        <source>Log Directory</source>
        <translation>日志目录</translation>
    </message>
    <message>
        <source>open directory containing log files and crash dumps</source>
        <translation>打开存放日志和崩溃报告的目录</translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Status Bar</source>
        <translation>显示状态栏</translation>
    </message>
    <message>
        <source>show status bar</source>
        <translation>显示状态栏</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>播放/暂停</translation>
    </message>
    <message>
        <source>play or pause player</source>
        <translation>播放或暂停播放器</translation>
    </message>
    <message>
        <source>Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loop Playback</source>
        <translation>循环播放</translation>
    </message>
    <message>
        <source>Check to loop playback</source>
        <translation>勾选以循环播放</translation>
    </message>
    <message>
        <source>Level Up</source>
        <translation>音量增大</translation>
    </message>
    <message>
        <source>Ctrl+Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level Down</source>
        <translation>音量减小</translation>
    </message>
    <message>
        <source>Ctrl+Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Properties...</source>
        <translation>文件属性...</translation>
    </message>
    <message>
        <source>Inspect file properties</source>
        <translation>查看文件属性</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>偏好设置...</translation>
    </message>
    <message>
        <source>Ctrl+Shift+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Progress</source>
        <translation>导出进度</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stitching Panel</source>
        <translation>拼接面板</translation>
    </message>
    <message>
        <source>Timeline Panel</source>
        <translation>时间线面板</translation>
    </message>
    <message>
        <source>Footages Panel</source>
        <translation>素材面板</translation>
    </message>
    <message>
        <source>Check Updates...</source>
        <translation>检查更新...</translation>
    </message>
    <message>
        <source>Open(&amp;O)...</source>
        <translation>打开(&amp;O)...</translation>
    </message>
    <message>
        <source>Open media files or project files</source>
        <translation>打开媒体文件或工程文件</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save(&amp;S)...</source>
        <translation>保存(&amp;S)...</translation>
    </message>
    <message>
        <source>Save changes in project file</source>
        <translation>将修改保存到工程文件</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Close current working project</source>
        <translation>关闭当前工程</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No active project</source>
        <translation>没有活动的工程</translation>
    </message>
    <message>
        <source>Copy Keyframe</source>
        <translation>复制关键帧</translation>
    </message>
    <message>
        <source>Copy selected keyframe in timeline</source>
        <translation>复制时间线中选中的关键帧</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste Keyframe</source>
        <translation>粘贴关键帧</translation>
    </message>
    <message>
        <source>Paste keyframe right at the playhead</source>
        <translation>在播放头处粘贴关键帧</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Keyframe</source>
        <translation>删除关键帧</translation>
    </message>
    <message>
        <source>Delete selected keyframe from timeline</source>
        <translation>从时间线删除选中的关键帧</translation>
    </message>
    <message>
        <source>Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Keyframe</source>
        <translation>添加关键帧</translation>
    </message>
    <message>
        <source>Add keyframe right at the playhead</source>
        <translation>在播放头处添加关键帧</translation>
    </message>
    <message>
        <source>Ctrl+K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to Trim Start</source>
        <translation>跳到剪辑起点</translation>
    </message>
    <message>
        <source>Jump to the beginning of trim range</source>
        <translation>跳到剪辑范围的起点</translation>
    </message>
    <message>
        <source>[</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump to Trim End</source>
        <translation>跳到剪辑终点</translation>
    </message>
    <message>
        <source>Jump to the end of trim range</source>
        <translation>跳到剪辑范围的终点</translation>
    </message>
    <message>
        <source>]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as Trim Start</source>
        <translation>标记为剪辑起点</translation>
    </message>
    <message>
        <source>Mark as the beginning of trim range</source>
        <translation>标记为剪辑范围的起点</translation>
    </message>
    <message>
        <source>Ctrl+[</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as Trim End</source>
        <translation>标记为剪辑终点</translation>
    </message>
    <message>
        <source>Mark as the end of trim range</source>
        <translation>标记为剪辑范围的终点</translation>
    </message>
    <message>
        <source>Ctrl+]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Ctrl+=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Ctrl+-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>Take snapshot to save as file</source>
        <translation>截图并保存为文件</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording Tutorial</source>
        <translation>拍摄教程</translation>
    </message>
    <message>
        <source>Learn more about how to record creative content with Studio</source>
        <translation>了解如何用 Studio 拍摄创意内容</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>全部清除</translation>
    </message>
    <message>
        <source>clear all keyframes and transitions</source>
        <translation>清除所有关键帧和转场</translation>
    </message>
    <message>
        <source>File(&amp;F)</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Languages</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Help(&amp;H)</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Edit(&amp;E)</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <source>Velmora Studio for ARC X</source>
        <translation>Velmora Studio for ARC X</translation>
    </message>
    <message>
        <source>Files and projects</source>
        <translation>文件和工程</translation>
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
        <translation>关闭</translation>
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
        <translation>导出任务</translation>
    </message>
</context>
<context>
    <name>studio::GLTestWidget</name>
    <message>
        <source>This program requires OpenGL version 3.3
with the framebuffer object extension.
Please upgrade your graphic card driver!</source>
        <translation>本程序需要 OpenGL 3.3
及帧缓冲对象扩展。
请升级显卡驱动！</translation>
    </message>
</context>
<context>
    <name>studio::VelmoraStudio</name>
    <message>
        <source>Ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>Export footages</source>
        <translation>导出素材</translation>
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
